// Two whole clients against the stand-in login and game servers, each in its
// own copy of the sample game folder: Ana (level 5) founds a clan in the
// creation window, invites Bruno, who accepts and pays the fee; Ana hands
// the leadership over in the information window; Bruno dissolves the clan;
// then Ana spends the points of a level-up. Every step goes through the
// windows' own buttons clicked with the mouse. Under a private X server, the
// clan windows are shown and kept as screenshots.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/gameplay/ClanWindows.h"
#include "client_run.h"

namespace {

using namespace clientrun;
using Path = std::filesystem::path;

constexpr Player kAna{"anabel", "albaclara", "Ana", 2400};  // level 5: she may found a clan

class ClanRunTest : public RunTest {
protected:
    void EnterFirstRoom(int i, const Player& p) {
        ASSERT_TRUE(client(i).WaitForLine("status 11", kStartMs)) << p.nick << " never reached the character choice";
        ASSERT_NO_FATAL_FAILURE(RunTest::EnterFirstRoom(i, p));
    }
    // Both clients in the first room, each seeing the other.
    void Meet(bool anaOnX = false) {
        ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}, {kAna, kBruno}));
        ASSERT_NO_FATAL_FAILURE(StartClient(kAna, anaOnX));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
        ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
        ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    }
    std::string Clan(int i) {
        client(i).Command("clan");
        const std::optional<std::string> line = client(i).WaitForLine("clan ", kEventMs);
        return line ? *line : "";
    }
    // The clan as the client keeps it once the server's packets have come:
    // asked again until it is the expected one, or the last answer after a while.
    std::string ClanOnceSettled(int i, const std::string& expected) {
        std::string now;
        for (int tries = 0; tries < 50 && (now = Clan(i)) != expected; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return now;
    }
    // The busy request of the interface for a window, asked again while the
    // server's answer to the last window's end (the player available again)
    // is still on its way: the client refuses a request while it is busy.
    void OpenByBusy(int i, int reason, int type) {
        for (int tries = 0; tries < 20; ++tries) {
            ASSERT_NO_FATAL_FAILURE(Do(i, "busy " + std::to_string(reason)));
            if (client(i).WaitForLine("aux " + std::to_string(type), 3000)) return;
        }
        FAIL() << "window " << type << " never opened";
    }
    void ExpectClan(int i, const std::string& expected) { EXPECT_EQ(ClanOnceSettled(i, expected), expected) << i; }
    // Ana founds "Orden" with the default fee of 100.
    void Found() {
        ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 2, 7));
        ASSERT_NO_FATAL_FAILURE(Do(0, "type Orden"));
        ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kCreate)));
        const std::optional<std::string> created = server_.WaitForLine("clan create Ana Orden ", kEventMs);
        ASSERT_TRUE(created) << "CLAN_CREATE never came";
        EXPECT_NE(created->find(" fee 100 "), std::string::npos) << *created;
        ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs)) << "CLAN_CREATED did not close the window";
    }
};

TEST_F(ClanRunTest, AClanIsFoundedJoinedHandedOverAndDissolvedAndALevelUpIsSpent) {
    ASSERT_NO_FATAL_FAILURE(Meet());
    ASSERT_NO_FATAL_FAILURE(Found());
    EXPECT_EQ(Clan(0), "501 Orden leader 1 money 250 members Ana");

    // The invitation: Bruno's client accepts the chat by itself; both windows
    // open; each presses OK; Bruno pays the fee to Ana.
    ASSERT_NO_FATAL_FAILURE(Do(0, "invite Bruno"));
    ASSERT_TRUE(server_.WaitForLine("clan invitation Ana Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("aux 9", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("aux 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(1, "button " + std::to_string(clanbutton::kInviteOk)));
    ASSERT_TRUE(server_.WaitForLine("clan ok Bruno", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInviteOk)));
    ASSERT_TRUE(server_.WaitForLine("clan join Bruno Orden fee 100", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("aux 0", kEventMs));
    ExpectClan(0, "501 Orden leader 1 money 350 members Ana,Bruno");
    ExpectClan(1, "501 Orden leader 0 money 150 members Ana,Bruno");

    // Ana hands the leadership to Bruno from the information window.
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 1, 8));
    ASSERT_TRUE(server_.WaitForLine("clan list Ana 1", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "member Bruno"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInfoHandOver)));
    ASSERT_NO_FATAL_FAILURE(Do(0, "answer yes"));
    ASSERT_TRUE(server_.WaitForLine("clan leader Ana Bruno", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInfoOk)));
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
    ExpectClan(0, "501 Orden leader 0 money 350 members Bruno,Ana");
    ExpectClan(1, "501 Orden leader 1 money 150 members Bruno,Ana");

    // Bruno, the leader now, dissolves the clan.
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(1, 1, 8));
    ASSERT_NO_FATAL_FAILURE(Do(1, "button " + std::to_string(clanbutton::kInfoDissolve)));
    ASSERT_NO_FATAL_FAILURE(Do(1, "answer yes"));
    ASSERT_TRUE(server_.WaitForLine("clan destroy Bruno Orden", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("aux 0", kEventMs));
    ExpectClan(0, "0 - leader 0 money 350 members -");
    ExpectClan(1, "0 - leader 0 money 150 members -");

    // A level-up: three stat points, two on the fourth attribute's "+" and
    // one on the third's; the server takes them in record order.
    server_.GivePoints("Ana", 3, 0);
    ASSERT_TRUE(server_.WaitForLine("points Ana 3 0", kEventMs));
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 4, 11));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 6"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 6"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 7"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 10"));
    const std::optional<std::string> spent = server_.WaitForLine("levelup Ana", kEventMs);
    ASSERT_TRUE(spent);
    EXPECT_EQ(*spent, " points 0 0 attributes 10 10 11 12 10 10");
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
}

// Under X, Ana's client on the SDL backend shows the creation window with the
// name typed, then the information window; the screens are kept in the
// build's test-artefacts folder.
TEST_F(ClanRunTest, UnderXTheClanWindowsAreShown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(Meet(true));
    const Path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const auto shot = [&](const std::string& name) {
        const Path png = artefacts / name;
        std::filesystem::remove(png);
        EXPECT_EQ(std::system(("import -window root '" + png.string() + "' 2>/dev/null").c_str()), 0);
        EXPECT_TRUE(std::filesystem::exists(png)) << name;
    };
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 2, 7));
    ASSERT_NO_FATAL_FAILURE(Do(0, "type Orden"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "clan"));
    shot("clan-x-creation.png");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kCreate)));
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "invite Bruno"));
    ASSERT_TRUE(client(0).WaitForLine("aux 9", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "clan"));
    shot("clan-x-invitation.png");
    ASSERT_NO_FATAL_FAILURE(Do(1, "button " + std::to_string(clanbutton::kInviteOk)));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInviteOk)));
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 1, 8));
    ASSERT_TRUE(server_.WaitForLine("clan list Ana", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "member Bruno"));
    shot("clan-x-information.png");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInfoRulesTab)));
    shot("clan-x-information-rules.png");
    ASSERT_NO_FATAL_FAILURE(Do(0, "button " + std::to_string(clanbutton::kInfoOk)));
    ASSERT_TRUE(client(0).WaitForLine("aux 0", kEventMs));
    server_.GivePoints("Ana", 3, 0);
    ASSERT_TRUE(server_.WaitForLine("points Ana 3 0", kEventMs));
    ASSERT_NO_FATAL_FAILURE(OpenByBusy(0, 4, 11));
    ASSERT_NO_FATAL_FAILURE(Do(0, "button 2"));
    ASSERT_NO_FATAL_FAILURE(Do(0, "clan"));
    shot("levelup-x.png");
}

}  // namespace

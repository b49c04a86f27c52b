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
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/gameplay/ClanWindows.h"
#include "game_client_process.h"
#include "game_folder.h"
#include "game_server.h"
#include "login_accounts.h"
#include "login_server.h"
#include "sample_game.h"
#include "x_display.h"

namespace {

using Path = std::filesystem::path;

constexpr unsigned kStartMs = 240000;
constexpr unsigned kEventMs = 60000;

struct Player {
    const char* account;
    const char* password;
    const char* nick;
    int experience;
};
constexpr Player kAna{"anabel", "albaclara", "Ana", 2400};  // level 5: she may found a clan
constexpr Player kBruno{"brunito", "bosque12", "Bruno", 0};

std::string Accounts(DWORD gameNumber) {
    std::string text;
    for (const Player& p : {kAna, kBruno})
        text += std::string("cuenta ") + p.account + " " + HashLoginPassword(p.password, "muestra") + "\npersonaje 0 " +
                p.nick + " 1 0 " + std::to_string(p.experience) + " " + std::to_string(gameNumber) + "\n";
    return text;
}

class ClanRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& folder : folders_) {
            folder.emplace();
            CopySampleGame(*folder);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            clients_[i]->Command("quit");
            const int code = clients_[i]->Finish(60000);
            EXPECT_EQ(code, 0) << "client " << i << " did not end clean";
            if (code != 0 || HasFailure()) {
                std::printf("---- client %zu reported:\n", i);
                for (const std::string& line : clients_[i]->Lines()) std::printf("  %s\n", line.c_str());
                std::printf("---- its standard error (end):\n%s\n", clients_[i]->ErrorTail().c_str());
                std::ifstream log(folders_[i]->game() / "networkdebug.txt", std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
                if (text.size() > 12000) text.erase(0, text.size() - 12000);
                std::printf("---- its debug log (end):\n%s\n", text.c_str());
            }
        }
        clients_.clear();
        login_.reset();
        EXPECT_EQ(server_.Finish(), 0);
        if (HasFailure())
            for (const std::string& line : server_.Lines()) std::printf("server: %s\n", line.c_str());
        folders_[1].reset();
        folders_[0].reset();
        display_.reset();
    }
    void StartServers() {
        ASSERT_TRUE(server_.Start(GameServerScript{}, 600000));
        LoginScript login;
        std::string error;
        ASSERT_TRUE(ParseAccountFile(Accounts(server_.serverNumber()), login.accounts, error)) << error;
        login.classTable = BuildClassTable(SampleClassTable());
        login.servers = {{server_.serverNumber(), {1, 100, "Brenmoor I", "127.0.0.1"}}};
        login_.emplace();
        ASSERT_TRUE(login_->Start(login));
    }
    void StartClient(const Player& p, bool display = false) {
        const std::size_t i = clients_.size();
        GameClientPlan plan;
        plan.game = folders_[i]->game();
        plan.windows = folders_[i]->windows();
        plan.account = p.account;
        plan.password = p.password;
        plan.loginNumber = login_->serverNumber();
        plan.gameNumber = server_.serverNumber();
        plan.display = display;
        clients_.push_back(std::make_unique<GameClientProcess>());
        clients_.back()->Start(plan);
    }
    void EnterFirstRoom(int i, const Player& p) {
        ASSERT_TRUE(clients_[i]->WaitForLine("status 11", kStartMs)) << p.nick << " never reached the character choice";
        ASSERT_TRUE(server_.WaitForLine(std::string("entered ") + p.nick + " 1 CELDA_A", kStartMs));
        ASSERT_TRUE(clients_[i]->WaitForLine("room ", kStartMs)) << p.nick << "'s room never ran";
        ASSERT_TRUE(clients_[i]->WaitForLine("net 3", kEventMs));
    }
    // Both clients in the first room, each seeing the other.
    void Meet(bool anaOnX = false) {
        ASSERT_NO_FATAL_FAILURE(StartServers());
        ASSERT_NO_FATAL_FAILURE(StartClient(kAna, anaOnX));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
        ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
        ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
        ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    }
    // A command and its "done" line.
    void Do(int i, const std::string& command) {
        client(i).Command(command);
        ASSERT_TRUE(client(i).WaitForLine("done " + command, kEventMs)) << command;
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

    GameClientProcess& client(int i) { return *clients_[i]; }

    std::optional<TempGameFolder> folders_[2];
    GameServerProcess server_;
    std::optional<LoginServerProcess> login_;
    std::vector<std::unique_ptr<GameClientProcess>> clients_;
    std::optional<PrivateXDisplay> display_;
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

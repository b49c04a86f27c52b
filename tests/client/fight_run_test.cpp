// Fights and thefts with whole clients: two clients, each a real process in
// its own copy of the sample game folder, against the stand-in login and game
// servers on loopback. Ana and Bruno fight (the blow's packet byte by byte,
// the narration on both sides, a line of fight chat, Bruno's escape); Bruno
// steals from Ana twice (the first takes her first object, the second finds
// her on guard); a fight whose other fighter leaves the server ends for the
// one left. Ana alone fights the wolf of the first room (her blows, the
// wolf's on the server's fight clock, its fall, the experience, money and
// loot). After each fight the figures walk where the floor is clicked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "pcx_writer.h"
#include "room_content.h"

namespace {

using namespace clientrun;
using Path = std::filesystem::path;

class FightRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        for (auto& folder : folders_) {
            // The bare hand's picture of the combat screen (the arena's pictures come with the arena).
            const Path fist = folder->game() / "data" / "nuevo" / "InterfaceCombate";
            std::filesystem::create_directories(fist);
            std::ofstream(fist / "pu\xc3\xb1o.pcx", std::ios::binary)
                << WritePcx24(32, 32, std::vector<std::uint32_t>(32 * 32, 0x00c08040));
        }
    }
    // A click on the room's floor after a fight: the own figure walks there
    // (at the ordinary pace: the fight's experience leaves the carrying
    // capacity as it was) and the room is told of the walk.
    void WalksWhereTheFloorIsClicked(int i, const char* nick, float x, float z) {
        client(i).Command("clickfloor " + std::to_string(x) + " " + std::to_string(z));
        ASSERT_TRUE(client(i).WaitForLine("done clickfloor", kEventMs));
        const std::optional<std::string> at = client(i).WaitForLine("at ", kEventMs);
        ASSERT_TRUE(at) << nick << "'s figure did not walk";
        float ax = 0, az = 0;
        ASSERT_TRUE(ReadPoint(*at, ax, az));
        EXPECT_NEAR(ax, x, 8.0f) << nick << " stopped at " << *at;
        EXPECT_NEAR(az, z, 8.0f) << nick << " stopped at " << *at;
        EXPECT_TRUE(server_.WaitForLine(std::string("room ") + nick + " 10 ok", kEventMs)) << nick << "'s walk was not sent";
    }
    // Waits until the client's fight state line holds a text.
    bool WaitForFightState(int i, const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
        while (std::chrono::steady_clock::now() < end) {
            client(i).Command("fightstate");
            if (auto line = client(i).WaitForLine("fight turn ", 10000);
                line && ("fight turn " + *line).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

};

TEST_F(FightRunTest, ADuelWithAnEscapeTwoTheftsAndAFighterWhoLeaves) {
    GameServerScript script;
    ASSERT_NO_FATAL_FAILURE(StartServers(script));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    Chat(0);
    Chat(1);

    // ---- Ana against Bruno: a blow, a line of fight chat, Bruno escapes ----
    client(0).Command("fight Bruno");
    ASSERT_TRUE(server_.WaitForLine("fight 1 open Ana Bruno", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 14", kEventMs)) << "Ana never entered the combat screen";
    ASSERT_TRUE(client(1).WaitForLine("status 14", kEventMs));
    ASSERT_TRUE(WaitForFightState(0, "fight turn 64 points 4 attacks 2"));
    client(0).Command("attack 1");
    ASSERT_TRUE(server_.WaitForLine("fight packet Ana 131 01 00 00 00 00 00 00 00 00 00 00 00", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight attack Ana 1 12 1", kEventMs));
    ASSERT_TRUE(WaitForFightState(0, "points 3 attacks 1 over 0"));
    client(0).Command("say hola, Bruno");
    ASSERT_TRUE(server_.WaitForLine("packet Ana 129 ok", kEventMs));
    client(0).Command("pass");
    ASSERT_TRUE(server_.WaitForLine("fight turn Bruno 1", kEventMs));
    ASSERT_TRUE(WaitForFightState(1, "fight turn 64"));
    {
        const std::string chat = Chat(1);
        EXPECT_NE(chat.find("Ana te golpea en"), std::string::npos) << chat;
        EXPECT_NE(chat.find("hola, Bruno"), std::string::npos) << chat;
    }
    client(1).Command("flee");
    ASSERT_TRUE(server_.WaitForLine("fight escaped Bruno", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight 1 end 0", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs)) << "Bruno never left the fight";
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    // The events after the end, and the figures' own commands, run in the room before the next act.
    ASSERT_TRUE(WaitForFightState(0, "queue 0"));
    ASSERT_TRUE(WaitForFightState(1, "queue 0"));
    EXPECT_NE(Chat(1).find("Has escapado de la pelea."), std::string::npos);
    {
        const std::string chat = Chat(0);
        for (const char* line : {"¡Comienza la pelea!", "Golpeas a Bruno en", "¡Tu equipo gana la pelea!"})
            EXPECT_NE(chat.find(line), std::string::npos) << "no \"" << line << "\" in Ana's chat:\n" << chat;
    }
    // Both figures walk in the room again: the winner's and the one who fled.
    ASSERT_NO_FATAL_FAILURE(WalksWhereTheFloorIsClicked(0, "Ana", -15, -40));
    ASSERT_NO_FATAL_FAILURE(WalksWhereTheFloorIsClicked(1, "Bruno", -35, -20));

    // ---- Bruno steals from Ana: her first object, then she is on guard ----
    client(1).Command("steal Ana");
    ASSERT_TRUE(server_.WaitForLine("packet Bruno 161 ok", kEventMs)) << "the timed theft never ended";
    ASSERT_TRUE(server_.WaitForLine("theft Bruno Ana took ", kEventMs));
    client(1).Command("steal Ana");
    ASSERT_TRUE(server_.WaitForLine("packet Bruno 161 ok", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("theft Bruno failed", kEventMs));

    // ---- A fight whose other fighter leaves the server ----
    client(1).Command("fight Ana");
    ASSERT_TRUE(server_.WaitForLine("fight 2 open Bruno Ana", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 14", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("status 14", kEventMs));
    client(1).Command("quit");
    Left(1);
    ASSERT_TRUE(server_.WaitForLine("fight dropped Bruno", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight 2 end 1", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs)) << "Ana's fight did not end when Bruno left";
    ASSERT_TRUE(WaitForFightState(0, "queue 0"));

}

// Ana alone against the wolf of the first room: her blows, the wolf's on the
// server's fight clock, its fall, the experience, money and loot.
TEST_F(FightRunTest, TheWolfFallsAndLeavesExperienceMoneyAndLoot) {
    GameServerScript script;
    script.content = SampleRoomContent();
    ASSERT_NO_FATAL_FAILURE(StartServers(script));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    Chat(0);
    ASSERT_TRUE(EngageMob(0, 7001, "fight 1 open Ana")) << "the fight against the wolf never opened";
    ASSERT_TRUE(client(0).WaitForLine("status 14", kEventMs));
    ASSERT_TRUE(WaitForFightState(0, "fight turn 64 points 4 attacks 2"));
    client(0).Command("attack 1");
    ASSERT_TRUE(server_.WaitForLine("fight packet Ana 131 01 00 00 00 00 00 00 00 00 00 00 00", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight attack Ana 1 12 1 hp 8", kEventMs));
    ASSERT_TRUE(WaitForFightState(0, "points 3 attacks 1 over 0"));
    client(0).Command("pass");
    ASSERT_TRUE(server_.WaitForLine("fight turn un lobo gris 1", kEventMs));
    server_.FightClock(1000);  // the wolf strikes once the fight clock moved on
    ASSERT_TRUE(server_.WaitForLine("fight attack un lobo gris 0 7 1", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight turn Ana 0", kEventMs));
    ASSERT_TRUE(WaitForFightState(0, "fight turn 64 points 4"));
    client(0).Command("attack 1");
    ASSERT_TRUE(server_.WaitForLine("fight 1 end 0", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("fight loot Ana 2", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs)) << "Ana never left the combat screen";
    // The events after the fight's end run in the room, one after another.
    ASSERT_TRUE(WaitForFightState(0, "queue 0"));
    std::string chat;
    for (int i = 0; i < 60 && chat.find("del botín.") == std::string::npos; ++i) {
        chat += Chat(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (const char* line : {"Golpeas a un lobo gris en el pecho con el puño", "Un lobo gris te golpea en el pecho con el puño",
                             "Un lobo gris cae derrotado.",
                             "Has derrotado a la criatura.", "¡Tu equipo gana la pelea!", "Ganas 10 monedas.",
                             "Ganas 50 puntos de experiencia.", "Te llevas una espada del botín."})
        EXPECT_NE(chat.find(line), std::string::npos) << "no \"" << line << "\" in Ana's chat:\n" << chat;
    client(0).Command("inventory");
    const std::optional<std::string> inventory = client(0).WaitForLine("inventory", kEventMs);
    ASSERT_TRUE(inventory);
    EXPECT_NE(inventory->find(" 2:1"), std::string::npos) << *inventory;
    ASSERT_NO_FATAL_FAILURE(WalksWhereTheFloorIsClicked(0, "Ana", -15, -40));
}

}  // namespace

// The world interface end to end: a whole client, a real process in its own
// copy of the sample game folder, against the stand-in login and game servers
// on loopback. The player walks by clicking the floor with the mouse (the
// headless backend's injected input) and opens the room's chest by clicking
// its box, as a player does, not through the console.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "game_client_process.h"
#include "game_folder.h"
#include "game_server.h"
#include "login_accounts.h"
#include "login_server.h"
#include "room_content.h"
#include "sample_game.h"

namespace {

constexpr unsigned kStartMs = 240000;
constexpr unsigned kEventMs = 60000;

class InterfaceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace();
        CopySampleGame(*folder_);
    }
    void TearDown() override {
        if (client_) {
            client_->Command("quit");
            const int code = client_->Finish(60000);
            EXPECT_EQ(code, 0) << "the client did not end clean";
            if (code != 0 || HasFailure()) {
                for (const std::string& line : client_->Lines()) std::printf("  %s\n", line.c_str());
                std::printf("---- its standard error (end):\n%s\n", client_->ErrorTail().c_str());
            }
        }
        client_.reset();
        login_.reset();
        EXPECT_EQ(server_.Finish(), 0);
        if (HasFailure())
            for (const std::string& line : server_.Lines()) std::printf("server: %s\n", line.c_str());
        folder_.reset();
    }
    void Start() {
        GameServerScript script;
        script.content = SampleRoomContent();
        ASSERT_TRUE(server_.Start(script, 600000));
        LoginScript login;
        std::string error;
        const std::string accounts = std::string("cuenta anabel ") + HashLoginPassword("albaclara", "muestra") +
                                     "\npersonaje 0 Ana 1 0 0 " + std::to_string(server_.serverNumber()) + "\n";
        ASSERT_TRUE(ParseAccountFile(accounts, login.accounts, error)) << error;
        login.classTable = BuildClassTable(SampleClassTable());
        login.servers = {{server_.serverNumber(), {1, 100, "Brenmoor I", "127.0.0.1"}}};
        login_.emplace();
        ASSERT_TRUE(login_->Start(login));
        GameClientPlan plan;
        plan.game = folder_->game();
        plan.windows = folder_->windows();
        plan.account = "anabel";
        plan.password = "albaclara";
        plan.loginNumber = login_->serverNumber();
        plan.gameNumber = server_.serverNumber();
        client_ = std::make_unique<GameClientProcess>();
        client_->Start(plan);
        ASSERT_TRUE(server_.WaitForLine("entered Ana 1 CELDA_A", kStartMs));
        ASSERT_TRUE(client_->WaitForLine("room ", kStartMs)) << "the room never ran";
        ASSERT_TRUE(client_->WaitForLine("net 3", kEventMs));
        ASSERT_TRUE(client_->WaitForLine("var 100 1", kEventMs)) << "the room's variables";
    }

    std::optional<TempGameFolder> folder_;
    GameServerProcess server_;
    std::optional<LoginServerProcess> login_;
    std::unique_ptr<GameClientProcess> client_;
};

TEST_F(InterfaceRunTest, APlayerWalksByClickingTheFloorAndOpensTheChestByClickingIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A click on the floor: the figure walks there and the room is told.
    client_->Command("clickfloor -15 -40");
    ASSERT_TRUE(client_->WaitForLine("done clickfloor", kEventMs));
    const std::optional<std::string> at = client_->WaitForLine("at ", kEventMs);
    ASSERT_TRUE(at) << "the figure did not walk";
    float x = 0, z = 0;
    ASSERT_TRUE(ReadPoint(*at, x, z));
    EXPECT_NEAR(x, -15.0f, 8.0f);
    EXPECT_NEAR(z, -40.0f, 8.0f);
    EXPECT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs));

    // A click on the chest's box: the figure walks to it and opens its supply.
    // (The start point's camera shows the other half of the cell: the walk
    // above brought the camera that shows the chest.)
    // A figure walking by can stand in front of the chest when the pointer
    // comes (the pick then finds no box and the click walks there): the
    // click is made again, at most three times, until the pointer rests on it.
    bool onTheChest = false;
    for (int attempt = 0; attempt < 3 && !onTheChest; ++attempt) {
        client_->Command("clickbox cofre");
        const std::optional<std::string> hover = client_->WaitForLine("hover ", kEventMs);
        ASSERT_TRUE(client_->WaitForLine("done clickbox", kEventMs));
        onTheChest = hover && *hover == "cofre";
    }
    EXPECT_TRUE(onTheChest) << "the pointer does not rest on the chest";
    EXPECT_TRUE(server_.WaitForLine("opensupply Ana 1001 opened 1", kEventMs));
    EXPECT_TRUE(client_->WaitForLine("supply 1 25 1", kEventMs));
}

}  // namespace

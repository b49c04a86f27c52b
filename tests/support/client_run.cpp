/*
 * Runs whole clients against forked servers and takes everything down in a fixed order. SetUp
 * makes the game folders, StartServers brings up the game server and then the login server that
 * lists it, and StartClient pairs a player with the next folder. Tests then steer a client by
 * sending a command and waiting for the line it answers with. A client's index is its start order
 * and picks its folder, process and left_ flag alike.
 */
#include "client_run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "login_accounts.h"
#include "sample_game.h"

namespace clientrun {

// Two lines per player, in the form ParseAccountFile reads in StartServers. The password goes in
// hashed here, while StartClient hands the client the plain one.
std::string Accounts(const std::vector<Player>& players, DWORD gameNumber) {
    std::string text;
    for (const Player& p : players)
        text += std::string("cuenta ") + p.account + " " + HashLoginPassword(p.password, "muestra") + "\npersonaje 0 " +
                p.nick + " 1 0 " + std::to_string(p.experience) + " " + std::to_string(gameNumber) + "\n";
    return text;
}

// Returns no bytes when the pipe cannot be opened.
std::vector<unsigned char> XScreenshot(const std::filesystem::path& png) {
    std::vector<unsigned char> rgb;
    if (FILE* pipe = popen("import -window root -depth 8 rgb:-", "r")) {
        unsigned char buffer[65536];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) rgb.insert(rgb.end(), buffer, buffer + n);
        pclose(pipe);
    }
    // The PNG is a second capture, so on a moving screen it can differ from the bytes returned.
    // Its failure is ignored.
    const int saved = std::system(("import -window root '" + png.string() + "' 2>/dev/null").c_str());
    (void)saved;
    return rgb;
}

std::filesystem::path ArtefactPath(const std::string& name) {
    const std::filesystem::path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    return artefacts / name;
}

RunTest::RunTest(std::size_t clients) : folders_(clients), left_(clients, false) {}

// Each emplace makes its new folder the current one, so the last client's folder is current when
// the test body starts.
void RunTest::SetUp() {
    for (auto& f : folders_) {
        f.emplace();
        CopySampleGame(*f);
    }
}

void RunTest::TearDown() {
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        if (!left_[i]) clients_[i]->Command("quit");
        const int code = clients_[i]->Finish(60000);
        // EXPECT, not ASSERT: an ASSERT would return here and leave the other clients and the
        // servers running.
        EXPECT_EQ(code, 0) << "client " << i << " did not end clean";
        // HasFailure covers the test body too, so a client that ended with 0 is still reported
        // when something else failed.
        if (code != 0 || HasFailure()) {
            std::printf("---- client %zu reported:\n", i);
            for (const std::string& line : clients_[i]->Lines()) std::printf("  %s\n", line.c_str());
            std::printf("---- its standard error (end):\n%s\n", clients_[i]->ErrorTail().c_str());
            std::ifstream log(folders_[i]->game() / "networkdebug.txt", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            // Keeps the end of the log: of 15000 bytes the first 3000 go.
            if (text.size() > 12000) text.erase(0, text.size() - 12000);
            std::printf("---- its debug log (end):\n%s\n", text.c_str());
        }
    }
    clients_.clear();
    // The login server, forked after the game server, holds the game
    // server's command pipe too: it goes first, so the pipe's end is seen.
    login_.reset();
    // A fault of the server under the sanitizers shows in its exit code (a
    // test skipped before it started has none).
    if (server_.serverNumber()) {
        EXPECT_EQ(server_.Finish(), 0);
    }
    if (HasFailure())
        for (const std::string& line : server_.Lines()) std::printf("server: %s\n", line.c_str());
    // Each folder made the current one: the last made goes first.
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) f->reset();
    // The X server goes last: a client whose display vanished could not quit as a player does.
    display_.reset();
}

void RunTest::StartServers(const GameServerScript& script, const std::vector<Player>& players,
                           unsigned serverLifetimeMs) {
    // The game server goes first because its number is written into the accounts and the login
    // server's list. A failed ASSERT leaves only this method, so the test body goes on unless it
    // checks.
    ASSERT_TRUE(server_.Start(script, serverLifetimeMs));
    LoginScript login;
    std::string error;
    ASSERT_TRUE(ParseAccountFile(Accounts(players, server_.serverNumber()), login.accounts, error)) << error;
    login.classTable = BuildClassTable(SampleClassTable());
    login.servers = {{server_.serverNumber(), {1, 100, "Brenmoor I", "127.0.0.1"}}};
    login_.emplace();
    ASSERT_TRUE(login_->Start(login));
}

// StartServers must have run, as the plan takes both server numbers.
void RunTest::StartClient(const Player& p, bool display) {
    const std::size_t i = clients_.size();
    // With the default of two folders, a third client fails here.
    ASSERT_LT(i, folders_.size());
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

void RunTest::EnterFirstRoom(int i, const Player& p) {
    ASSERT_TRUE(server_.WaitForLine(std::string("entered ") + p.nick + " 1 CELDA_A", kStartMs)) << p.nick;
    ASSERT_TRUE(client(i).WaitForLine("room ", kStartMs)) << p.nick << "'s room never ran";
    ASSERT_TRUE(client(i).WaitForLine("net 3", kEventMs));  // taken, so later ones are found
}

void RunTest::Do(int i, const std::string& command) {
    client(i).Command(command);
    ASSERT_TRUE(client(i).WaitForLine("done " + command, kEventMs)) << command;
}

// The empty prefix takes whatever line comes next, so lines other than chat that arrive before
// "done chat" are dropped. A timeout returns what was gathered so far.
std::string RunTest::Chat(int i) {
    client(i).Command("chat");
    std::string all;
    // Up to its done line, however slowly a loaded machine brings the lines.
    while (auto line = client(i).WaitForLine("", kEventMs)) {
        if (line->rfind("done chat", 0) == 0) break;
        if (line->rfind("chat ", 0) == 0) all += line->substr(5) + "\n";
    }
    return all;
}

bool RunTest::EngageMob(int i, unsigned mob, const std::string& opened) {
    const std::string id = std::to_string(mob);
    // The space after the name keeps mob 1 from matching an answer for mob 12.
    const auto where = [&](const std::string& which, float& x, float& z) {
        client(i).Command("where " + which);
        const std::optional<std::string> at = client(i).WaitForLine("where " + which + " ", kEventMs);
        return at && ReadPoint(*at, x, z);
    };
    // Empties the chat, so that an old refusal does not end the first try.
    Chat(i);
    for (int tries = 0; tries < 4; ++tries) {
        float mx = 0, mz = 0, ox = 0, oz = 0;
        if (!where(id, mx, mz) || !where("own", ox, oz)) return false;
        // A stand point on the way, a little off the mob's figure.
        const float dx = ox - mx, dz = oz - mz, d = std::sqrt(dx * dx + dz * dz);
        if (d > 40.0f) {
            // Stops 35 units from the mob on the player's side. With the mob at (100, 100) and the
            // player at (200, 100), d is 100 and k 0.35, giving "walk 135 100".
            const float k = 35.0f / d;
            char walk[64];
            std::snprintf(walk, sizeof walk, "walk %.0f %.0f", mx + dx * k, mz + dz * k);
            client(i).Command(walk);
            if (!client(i).WaitForLine("at ", kEventMs)) return false;
        }
        client(i).Command("fightmob " + id);
        // Up to 60 waits of a second each, with the chat read after every third. Those reads use
        // up chat lines the test might want later.
        for (int waited = 0; waited < 60; ++waited) {
            if (server_.WaitForLine(opened, 1000)) return true;
            if (waited % 3 == 2 && Chat(i).find("No llegas hasta") != std::string::npos) break;
        }
    }
    return false;
}

}  // namespace clientrun

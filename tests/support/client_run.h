#pragma once
// The fixture of the whole-client run tests: the stand-in game and login
// servers in processes of their own on loopback, a copy of the sample game
// folder for each client, the clients as real processes driven through their
// command pipes (game_client_process.h), and what every such test does at its
// end: each client told to quit and its exit code checked, the server's too,
// and on a failure what each of them reported. Under X, a private display and
// its screenshots.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_client_process.h"
#include "game_folder.h"
#include "game_server.h"
#include "login_server.h"
#include "sample_game.h"
#include "x_display.h"

namespace clientrun {

// Generous: a sanitized client starts slowly on a loaded machine. They only bound a hang.
constexpr unsigned kStartMs = 240000;
constexpr unsigned kEventMs = 60000;

// An account with one character of that nick (names and passwords of six or more).
struct Player {
    const char* account;
    const char* password;
    const char* nick;
    int experience = 0;
};
inline constexpr Player kAna{"anabel", "albaclara", "Ana"};
inline constexpr Player kBruno{"brunito", "bosque12", "Bruno"};

// The login server's account file: one character each on the game server of that number.
std::string Accounts(const std::vector<Player>& players, DWORD gameNumber);

// The X server's whole screen as 8-bit RGB bytes, kept as a PNG too.
std::vector<unsigned char> XScreenshot(const std::filesystem::path& png);

// A file of that name in the build's test-artefacts folder (made if missing),
// where screenshots and records stay for a look after the run.
std::filesystem::path ArtefactPath(const std::string& name);

class RunTest : public ::testing::Test {
protected:
    // The number of clients (each gets its game folder).
    explicit RunTest(std::size_t clients = 2);

    // Every folder copy is made before the first process starts.
    void SetUp() override;
    void TearDown() override;

    // The servers (forked before any thread of the test): the game server with
    // the script, the login server with the players' accounts on it.
    void StartServers(const GameServerScript& script, const std::vector<Player>& players = {kAna, kBruno},
                      unsigned serverLifetimeMs = 600000);
    // A client for the player in the next game folder.
    void StartClient(const Player& p, bool display = false);
    // The server saw the client enter the first room, whose frames run, linked (net state 3).
    void EnterFirstRoom(int i, const Player& p);
    // A command the client carries out ("done <command>").
    void Do(int i, const std::string& command);
    // The chat lines the client gained since the last call, as one text.
    std::string Chat(int i);
    // The player's figure walks up to the mob's figure (where the client sees
    // it now) and then takes the fight action on it, so that the action's own
    // walk is short; true once the server's line starting with `opened` came.
    // An action the client gave up ("No llegas hasta ...": it stopped out of
    // reach) is made again from where the figure stands, at most four times.
    bool EngageMob(int i, unsigned mob, const std::string& opened);
    // The client was told to quit by the test: the end does not tell it again.
    void Left(int i) { left_.at(static_cast<std::size_t>(i)) = true; }

    GameClientProcess& client(int i) { return *clients_.at(static_cast<std::size_t>(i)); }
    TempGameFolder& folder(int i) { return *folders_.at(static_cast<std::size_t>(i)); }
    std::filesystem::path game(int i) const { return folders_.at(static_cast<std::size_t>(i))->game(); }

    std::vector<std::optional<TempGameFolder>> folders_;
    GameServerProcess server_;
    std::optional<LoginServerProcess> login_;
    std::vector<std::unique_ptr<GameClientProcess>> clients_;
    std::vector<bool> left_;
    std::optional<PrivateXDisplay> display_;
};

}  // namespace clientrun

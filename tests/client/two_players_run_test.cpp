// Two whole clients, each a real process in its own copy of the sample game
// folder, against the stand-in login and game servers in processes of their
// own on loopback: both log in from the main menu and meet in the first
// sample room; one walks and the other sees its figure walk there and stop at
// the same point; a chat line reaches the other and its chat log; one leaves
// through the door and is seen leaving; the server's disappearance ends in the
// disconnected screen, and a server that falls silent makes the link monitor
// count its thresholds. A player quitting from the room ends clean. Under a
// private X server, a client on the SDL backend shows the other player's
// figure in the room.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client_run.h"

namespace {

using namespace clientrun;
using Path = std::filesystem::path;

std::string ReadFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TwoPlayersRunTest : public RunTest {
protected:
    // The client has logged in, chosen its character and left the login
    // server for the game server, which has offered it the first room.
    void ReachGameServer(int i, const Player& p) {
        ASSERT_TRUE(clients_[i]->WaitForLine("status 11", kStartMs)) << p.nick << " never reached the character choice";
        ASSERT_TRUE(clients_[i]->WaitForLine("status 7", kStartMs)) << p.nick << " never left the login";
        ASSERT_TRUE(server_.WaitForLine(std::string("joined ") + p.nick, kStartMs)) << p.nick << " never joined";
        ASSERT_TRUE(server_.WaitForLine(std::string("offered ") + p.nick + " 1 255", kStartMs));
    }

    // Waits until the client's first room runs; the server saw it enter.
    void EnterFirstRoom(int i, const Player& p) {
        ASSERT_NO_FATAL_FAILURE(ReachGameServer(i, p));
        ASSERT_NO_FATAL_FAILURE(RunTest::EnterFirstRoom(i, p));
    }

    // The servers with the sample rooms' content, and Ana alone in the first
    // room (her client under X with `display`).
    void AnaInTheSampleRoom(bool display = false) {
        GameServerScript script;
        script.content = SampleRoomContent();
        ASSERT_NO_FATAL_FAILURE(StartServers(script));
        ASSERT_NO_FATAL_FAILURE(StartClient(kAna, display));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    }
};

// Waits for a file to hold a text (the client writes it as the line arrives).
bool WaitForText(const Path& file, const std::string& text, unsigned timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadFile(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Both players log in from the main menu one after the other, choose their
// character on the character choice and meet in the first room, each seeing
// the other; Ana walks, talks and leaves through the door, watched by Bruno;
// then the server vanishes and both end on the disconnected screen.
TEST_F(TwoPlayersRunTest, TwoPlayersMeetWalkTalkAndPartThroughTheDoor) {
    GameServerScript script;  // the silence at the end counts as a lost link within seconds
    script.linkProblemsSeconds = 3;
    script.linkDroppedSeconds = 8;
    ASSERT_NO_FATAL_FAILURE(StartServers(script));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    // Each sees the other: Bruno came second, so Ana sees him come in, and Bruno finds her there.
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));

    // Ana walks; Bruno sees her figure walk and stop where she stopped.
    client(0).Command("walk 10 -10");
    const std::optional<std::string> at = client(0).WaitForLine("at ", kEventMs);
    ASSERT_TRUE(at) << "Ana did not arrive";
    const std::optional<std::string> seen = client(1).WaitForLine("stopped Ana ", kEventMs);
    ASSERT_TRUE(seen) << "Bruno did not see Ana stop";
    float ax = 0, az = 0, bx = 0, bz = 0;
    ASSERT_TRUE(ReadPoint(*at, ax, az));
    ASSERT_TRUE(ReadPoint(*seen, bx, bz));
    // Ana's walk ends exactly on its target, which she sends; the relayed
    // walk ends on the path finder's last route point, the centre of the
    // target's cell (cells of 10 in the sample rooms): up to half a cell off
    // on each axis. A figure left elsewhere in the room fails here.
    EXPECT_NEAR(ax, bx, 8.0f);
    EXPECT_NEAR(az, bz, 8.0f);
    EXPECT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs));

    // Ana talks: the line reaches Bruno's chat log.
    client(0).Command("say Hola Bruno, que tal");
    ASSERT_TRUE(client(0).WaitForLine("done say", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("room Ana 3 ok", kEventMs));
    EXPECT_TRUE(WaitForText(game(1) / "logchat.txt", "Hola Bruno, que tal", kEventMs)) << ReadFile(game(1) / "logchat.txt");

    // Ana goes through the door to the corridor; Bruno sees her leave.
    client(0).Command("door 0");  // the cell's one door, p1
    EXPECT_TRUE(server_.WaitForLine("entered Ana 2 PASILLO", kEventMs));
    EXPECT_TRUE(client(1).WaitForLine("gone Ana", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("room ", kEventMs)) << "the corridor never ran for Ana";

    // The server disappears: both end on the disconnected screen.
    server_.Vanish();
    EXPECT_TRUE(server_.WaitForLine("vanished", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("status 15", kEventMs));
    EXPECT_TRUE(client(1).WaitForLine("status 15", kEventMs));
}

// The link monitor's thresholds, shortened through the server parameters: a
// server that falls silent brings the link-problems screen (net state 6), its
// return the normal state, and a silence past the dropped threshold the
// disconnected screen.
// Ana walks before Bruno comes in: Bruno finds her where she walked to, not
// where she entered, and each sees the other with the looks the other has
// on its own screen.
TEST_F(TwoPlayersRunTest, APlayerComingInLaterSeesTheOtherWhereItStandsWithItsOwnLooks) {
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    const std::optional<std::string> anaLooks = client(0).WaitForLine("own looks ", kEventMs);
    client(0).Command("walk 10 -10");
    const std::optional<std::string> at = client(0).WaitForLine("at ", kEventMs);
    ASSERT_TRUE(at && anaLooks) << "Ana did not arrive";
    ASSERT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    const std::optional<std::string> brunoLooks = client(1).WaitForLine("own looks ", kEventMs);
    const std::optional<std::string> seen = client(1).WaitForLine("sees Ana ", kEventMs);
    ASSERT_TRUE(seen && brunoLooks) << "Bruno does not see Ana";
    float ax = 0, az = 0, bx = 0, bz = 0;
    ASSERT_TRUE(ReadPoint(*at, ax, az));
    ASSERT_TRUE(ReadPoint(*seen, bx, bz));
    EXPECT_NEAR(bx, ax, 1.0f) << "Bruno sees Ana where she entered";
    EXPECT_NEAR(bz, az, 1.0f);
    EXPECT_EQ(client(1).WaitForLine("looks Ana ", kEventMs), anaLooks) << "Ana's looks on Bruno's screen";
    EXPECT_EQ(client(0).WaitForLine("looks Bruno ", kEventMs), brunoLooks) << "Bruno's looks on Ana's screen";
}

// The wolf's head sways as it idles: Ana, standing at the start point and
// walking about within its sight, is warned once and the server told once.
TEST_F(TwoPlayersRunTest, TheWolfWarnsOnceWhileThePlayerStaysInItsSight) {
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom());
    ASSERT_TRUE(server_.WaitForLine("notice Ana 7001", kEventMs)) << "the wolf did not see Ana";
    // Walks there and back within its sight take many frames of its idle motions.
    for (const char* walk : {"walk 60 20", "walk 40 -40", "walk 60 20", "walk 40 -40"}) {
        client(0).Command(walk);
        ASSERT_TRUE(client(0).WaitForLine("at ", kEventMs)) << walk;
    }
    int notices = 0;
    for (const std::string& line : server_.Lines()) notices += line == "notice Ana 7001";
    EXPECT_EQ(notices, 1);
    int warnings = 0;
    const std::string chat = Chat(0);
    for (std::size_t at = 0; (at = chat.find("te persigue", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, 1) << chat;
}

TEST_F(TwoPlayersRunTest, ASilentServerShowsLinkProblemsAndThenTheLinkIsLost) {
    GameServerScript script;
    script.linkProblemsSeconds = 3;
    script.linkDroppedSeconds = 8;
    script.pingMs = 500;
    ASSERT_NO_FATAL_FAILURE(StartServers(script));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    server_.Pause();
    EXPECT_TRUE(client(0).WaitForLine("net 6", kEventMs)) << "no link problems";
    server_.Resume();
    EXPECT_TRUE(client(0).WaitForLine("net 3", kEventMs)) << "the link did not come back";
    server_.Pause();
    EXPECT_TRUE(client(0).WaitForLine("net 6", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("net 2", kEventMs)) << "the link was not given up";
    EXPECT_TRUE(client(0).WaitForLine("status 15", kEventMs));
    server_.Resume();
}

// Under X, Bruno's client on the SDL backend: with Ana standing in the cell,
// the screen differs from the same screen without her figure in one compact
// patch of her figure's size. The screenshots stay in the build's
// test-artefacts folder.
TEST_F(TwoPlayersRunTest, UnderXTheOtherPlayersFigureIsShownInTheRoom) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno, true));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    // Both stand on the cell's start point: with Bruno's own figure hidden, Ana's is in view.
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    client(1).Command("alone");
    ASSERT_TRUE(client(1).WaitForLine("done alone", kEventMs));

    const Path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const std::vector<unsigned char> with = XScreenshot(artefacts / "two-players-x-with-ana.png");
    client(1).Command("hide");
    ASSERT_TRUE(client(1).WaitForLine("done hide", kEventMs));
    const std::vector<unsigned char> without = XScreenshot(artefacts / "two-players-x-without-ana.png");
    ASSERT_EQ(with.size(), 640u * 480u * 3u);
    ASSERT_EQ(without.size(), with.size());

    int differing = 0, left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t k = (std::size_t(y) * 640 + x) * 3;
            if (with[k] == without[k] && with[k + 1] == without[k + 1] && with[k + 2] == without[k + 2]) continue;
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    SCOPED_TRACE("differing box " + std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) +
                 "," + std::to_string(bottom));
    EXPECT_GT(differing, 300) << "Ana's figure is not on the X screen";
    EXPECT_LT(right - left, 320) << "more than a figure changed";
    EXPECT_LT(bottom - top, 400) << "more than a figure changed";
}

// A screen box: left, top, right, bottom.
struct ScreenBox {
    float l = 0, t = 0, r = 0, b = 0;
};
bool ReadBox(std::istringstream& in, ScreenBox& box) { return static_cast<bool>(in >> box.l >> box.t >> box.r >> box.b); }
bool Overlap(const ScreenBox& a, const ScreenBox& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }
std::string Text(const ScreenBox& b) {
    return std::to_string(int(b.l)) + "," + std::to_string(int(b.t)) + " - " + std::to_string(int(b.r)) + "," +
           std::to_string(int(b.b));
}

// Ana arrives in the first sample room with its content: the first camera
// shows every figure whole (her own, the vendor's, the mobs') above the chat
// panel, and no label is drawn over another figure; the corpse, which lies
// turned at random, in every sixteenth of a turn.
TEST_F(TwoPlayersRunTest, TheFirstCameraShowsEveryFigureWholeAndNoLabelOverAnother) {
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom());
    for (const char* id : {"1 ", "7001 ", "7002 "})
        ASSERT_TRUE(client(0).WaitForLine(std::string("npcat ") + id, kEventMs)) << id << "got no figure";
    client(0).Command("figures");
    const std::optional<std::string> viewLine = client(0).WaitForLine("figures view ", kEventMs);
    ASSERT_TRUE(viewLine);
    ScreenBox view;
    std::istringstream viewIn(*viewLine);
    ASSERT_TRUE(ReadBox(viewIn, view)) << *viewLine;
    ASSERT_TRUE(client(0).WaitForLine("done figures", kEventMs));
    struct Figure {
        std::string name;
        ScreenBox box;
        std::optional<ScreenBox> label;
    };
    std::vector<Figure> figures;
    while (const std::optional<std::string> line = client(0).WaitForLine("figure ", 0)) {
        std::istringstream in(*line);
        Figure f;
        std::string word;
        ASSERT_TRUE(in >> f.name && ReadBox(in, f.box)) << *line;
        if (in >> word) {
            ASSERT_EQ(word, "label") << *line;
            f.label.emplace();
            ASSERT_TRUE(ReadBox(in, *f.label)) << *line;
        }
        figures.push_back(f);
    }
    std::vector<std::string> names;
    for (const Figure& f : figures) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"1", "7001", "7002", "own"}));
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name + " at " + Text(f.box));
        EXPECT_GE(f.box.l, view.l) << "cut by the left edge";
        EXPECT_GE(f.box.t, view.t) << "cut by the top edge";
        EXPECT_LE(f.box.r, view.r) << "cut by the right edge";
        EXPECT_LE(f.box.b, view.b) << "cut by the chat panel";
        if (!f.label) continue;
        for (const Figure& other : figures) {
            if (other.name == f.name) continue;
            EXPECT_FALSE(Overlap(*f.label, other.box)) << "its label " << Text(*f.label) << " is over " << other.name;
        }
    }
}

// Under X, Ana's client in the first sample room with its content: the
// first camera shows the standing wolf with its label and the door in its
// planks. The screenshot stays in the build's test-artefacts folder.
// A player's objects from login to the loot: Ana enters with the sample
// character's helmet and five potions; she puts the helmet on (the worn
// armour's bonus goes up) and takes it off again; she drinks two potions
// through the amount window, throws one away, and takes each object of the
// corpse's loot until its window closes.
TEST_F(TwoPlayersRunTest, APlayersObjectsAreWornUsedDroppedAndLooted) {
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom());
    EXPECT_TRUE(server_.WaitForLine("character Ana 2 0", kEventMs)) << "the definition carried no objects";
    // A command carried out; the first line it tells with that prefix.
    auto told = [&](const std::string& command, const std::string& prefix) {
        client(0).Command(command);
        const auto line = client(0).WaitForLine(prefix, kEventMs);
        // A command told by its done line has been waited for already.
        if (prefix != "done " + command) EXPECT_TRUE(client(0).WaitForLine("done " + command, kEventMs)) << command;
        else EXPECT_TRUE(line) << command;
        return line.value_or("(nothing)");
    };
    // What a command tells, asked again until the server's answer has come.
    auto settles = [&](const std::string& command, const std::string& prefix, const std::string& expected) {
        std::string seen;
        for (int i = 0; i < 200 && (seen = told(command, prefix)) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return seen;
    };
    EXPECT_EQ(told("inventory", "inventory"), " 101:1 102:5");
    EXPECT_EQ(told("worn", "worn "), "0 0 0 0 0 0 0 0 0 bonus 0");

    // The helmet goes on and comes off; the bonus follows the server's answers.
    told("use 101", "done use 101");
    EXPECT_TRUE(server_.WaitForLine("wear Ana head 101", kEventMs));
    EXPECT_EQ(settles("worn", "worn ", "101 0 0 0 0 0 0 0 0 bonus 1"), "101 0 0 0 0 0 0 0 0 bonus 1");
    EXPECT_EQ(told("inventory", "inventory"), " 102:5");
    told("remove head", "done remove head");
    EXPECT_TRUE(server_.WaitForLine("remove Ana head 101", kEventMs));
    EXPECT_EQ(settles("worn", "worn ", "0 0 0 0 0 0 0 0 0 bonus 0"), "0 0 0 0 0 0 0 0 0 bonus 0");
    EXPECT_EQ(told("inventory", "inventory"), " 102:5 101:1");

    // Two potions drunk: a stack asks how many.
    told("use 102", "done use 102");
    told("amount 2", "done amount 2");
    EXPECT_TRUE(server_.WaitForLine("use Ana 102 2", kEventMs));
    EXPECT_EQ(settles("inventory", "inventory", " 102:3 101:1"), " 102:3 101:1");
    // One thrown away: the client takes it at once, the server says nothing.
    told("drop 102", "done drop 102");
    told("amount 1", "done amount 1");
    EXPECT_TRUE(server_.WaitForLine("lost Ana 102 1", kEventMs));
    EXPECT_EQ(told("inventory", "inventory"), " 102:2 101:1");

    // The corpse's loot: money and a sword, each taken; the last closes it.
    client(0).Command("walk -100 -100");
    ASSERT_TRUE(client(0).WaitForLine("at ", kEventMs)) << "Ana did not arrive";
    client(0).Command("console /actuar");
    const auto loot = client(0).WaitForLine("window 66 open ", kEventMs);
    ASSERT_TRUE(loot) << "the loot window did not open";
    EXPECT_EQ(*loot, "2 1:10 2:1");
    told("take 1", "done take 1");
    EXPECT_TRUE(server_.WaitForLine("take Ana 1 10", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("window 66 lines 1", kEventMs));
    told("take 2", "done take 2");
    EXPECT_TRUE(server_.WaitForLine("take Ana 2 1", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("window 66 closed", kEventMs));
    EXPECT_EQ(settles("inventory", "inventory", " 102:2 101:1 2:1"), " 102:2 101:1 2:1");
}

TEST_F(TwoPlayersRunTest, UnderXTheFirstCameraShowsTheWolfItsLabelAndTheDoor) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom(true));
    ASSERT_TRUE(client(0).WaitForLine("npcat 7001 ", kEventMs)) << "the wolf got no figure";
    client(0).Command("alone");
    ASSERT_TRUE(client(0).WaitForLine("done alone", kEventMs));
    const Path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const std::vector<unsigned char> shot = XScreenshot(artefacts / "celda-a-x-wolf-door-label.png");
    ASSERT_EQ(shot.size(), 640u * 480u * 3u);
    // The wolf's label is drawn in the mobs' grey-blue (180, 180, 196) on the
    // room, whose walls and floor are warm: some pixels of that colour.
    int ink = 0;
    for (std::size_t k = 0; k < shot.size(); k += 3)
        ink += std::abs(shot[k] - 180) < 10 && std::abs(shot[k + 1] - 180) < 10 && std::abs(shot[k + 2] - 196) < 10;
    EXPECT_GT(ink, 20) << "no label on the screen";
}

// The first sample room's content reaching two clients: both see its vendor
// and mobs with their NPC information and the room's variables; the wolf sees
// Ana in its view and her client tells the server (as it does when the
// server says a mob noticed her); Ana loots the corpse with the console's
// command and its loot window opens; a mob that comes in by the script is
// seen by both, and falls; Ana's use of the ticket office sets the room's
// variable 100 to 0 for Bruno (the room's box action and the server's new
// value); Bruno's use of the chest opens its supply. Each box use is a click:
// the figure walks to the box and uses it there.
TEST_F(TwoPlayersRunTest, BothSeeTheRoomsNPCsAndABoxActionAndASupplyReachThem) {
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom());
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    // The vendor of the room's block and the mobs of its data, with the name
    // and aspect of their NPC type; the room's variables.
    const char* const seen[] = {"npc vendor 1 501 tendero Aldo", "npc mob 7001 500 0 un lobo gris",
                                "npc mob 7002 500 24 un lobo gris", "var 100 1", "var 101 1"};
    for (int i : {0, 1})
        for (const char* line : seen) EXPECT_TRUE(client(i).WaitForLine(line, kEventMs)) << i << ": " << line;
    // Each gets its figure where the server put it.
    const struct {
        const char* id;
        float x, z;
    } places[] = {{"1 ", 180.0f, -90.0f}, {"7001 ", 180.0f, 130.0f}, {"7002 ", -56.0f, 60.0f}};
    for (int i : {0, 1})
        for (const auto& place : places) {
            const auto at = client(i).WaitForLine(std::string("npcat ") + place.id, kEventMs);
            float x = 0, z = 0;
            ASSERT_TRUE(at && ReadPoint(*at, x, z)) << i << ": " << place.id;
            EXPECT_NEAR(x, place.x, 1.0f) << i << ": " << place.id;
            EXPECT_NEAR(z, place.z, 1.0f) << i << ": " << place.id;
        }

    // The wolf sees Ana, and her client tells the server by itself: it looks
    // from the back of the cell towards the start point, where she stands and
    // where she walks up to it.
    client(0).Command("walk 60 20");
    ASSERT_TRUE(client(0).WaitForLine("at ", kEventMs)) << "Ana did not arrive";
    EXPECT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("notice Ana 7001", kEventMs)) << "the wolf did not see Ana";
    // A notice the server asks for is told as well.
    server_.MobNotices("Ana", 7001);
    EXPECT_TRUE(server_.WaitForLine("notice Ana 7001", kEventMs));

    // Ana loots the corpse with the console's command, typed as a player
    // types it: her figure walks to the corpse and asks for its loot, which
    // the server opens as a loot (supply 0xFFFF); her loot window opens with
    // its money line (object type 1) and its sword.
    client(0).Command("walk -100 -100");  // away from the corpse, out of reach
    ASSERT_TRUE(client(0).WaitForLine("at ", kEventMs)) << "Ana did not arrive";
    client(0).Command("console /actuar");
    EXPECT_TRUE(server_.WaitForLine("packet Ana 12 ok", kEventMs)) << "Ana did not walk to the corpse";
    EXPECT_TRUE(server_.WaitForLine("opensupply Ana 3004 opened 65535", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("supply 65535 10 1", kEventMs));
    const auto loot = client(0).WaitForLine("window 66 open ", kEventMs);
    ASSERT_TRUE(loot) << "the loot window did not open";
    EXPECT_EQ(*loot, "2 1:10 2:1");

    // A mob comes in through the door: both see it with its information.
    server_.MobEnters("Ana", StandInMob{7003, 500, 0, 0, 0, 0, 0, 3005, 3}, 1);
    for (int i : {0, 1}) EXPECT_TRUE(client(i).WaitForLine("npc mob 7003 500 0 un lobo gris", kEventMs)) << i;
    // The newcomer falls: both see it a corpse.
    server_.MobStatus("Ana", 7003, 24);
    for (int i : {0, 1}) EXPECT_TRUE(client(i).WaitForLine("npc status 7003 24", kEventMs)) << i;

    // Ana uses the ticket office: variable 100 goes to 0 for both.
    client(0).Command("usebox TAQUILLA");
    EXPECT_TRUE(server_.WaitForLine("boxuse Ana 100 0", kEventMs));
    EXPECT_TRUE(client(1).WaitForLine("var 100 0", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("var 100 0", kEventMs));

    // Bruno opens the chest: its supply reaches his client.
    client(1).Command("usebox cofre");
    EXPECT_TRUE(server_.WaitForLine("opensupply Bruno 1001 opened 1", kEventMs));
    EXPECT_TRUE(client(1).WaitForLine("supply 1 25 1", kEventMs));
    client(1).Command("usebox nada");
    EXPECT_TRUE(client(1).WaitForLine("refused usebox nada", kEventMs));
}

// A hostile player in the room: Bruno's client sends Ana every packet only
// the server may send, to the room and to her alone. Ana's client drops each
// with its log line and plays on: she walks, Bruno's chat reaches her, and
// both end clean.
TEST_F(TwoPlayersRunTest, APlayerSendingTheServersPacketsIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    client(1).Command("hostile Ana");
    const std::optional<std::string> sent = client(1).WaitForLine("hostile sent ", kEventMs);
    ASSERT_TRUE(sent);
    const int count = std::atoi(sent->c_str());
    EXPECT_GT(count, 250);
    // Every one of them dropped by Ana's client, with its line.
    const Path log = game(0) / "networkdebug.txt";
    const auto dropped = [&] {
        const std::string text = ReadFile(log);
        int n = 0;
        for (std::size_t at = 0; (at = text.find("dropped: only the server sends it", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (dropped() < count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dropped(), count);
    // She plays on: the link, her walk, Bruno's chat.
    client(0).Command("say sigo aqui");
    EXPECT_TRUE(client(0).WaitForLine("done say", kEventMs));
    client(1).Command("say Hola Ana");
    EXPECT_TRUE(WaitForText(game(0) / "logchat.txt", "Hola Ana", kEventMs));
    client(0).Command("walk 10 -10");
    EXPECT_TRUE(client(0).WaitForLine("at ", kEventMs));
    for (const std::string& line : client(0).Lines()) {
        EXPECT_NE(line, "status 15") << "Ana's game ended";
        EXPECT_NE(line, "net 2") << "Ana's link was given up";
    }
}

// A second room-parameters message before the first room is ready (as an
// independent server may send it) does not start the main game again: the
// room runs, and the player quits from it clean.
TEST_F(TwoPlayersRunTest, ASecondRoomParametersMessageBeforeReadyIsDropped) {
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(ReachGameServer(0, kAna));
    server_.SendRoomEntered("Ana", StandInRoomParams(255, 3600, 1, 1));
    ASSERT_TRUE(server_.WaitForLine("entered Ana 1 CELDA_A", kStartMs));
    ASSERT_TRUE(client(0).WaitForLine("room ", kStartMs));
    EXPECT_TRUE(WaitForText(game(0) / "networkdebug.txt", "before the first room is ready: dropped", kEventMs));
    client(0).Command("quit");
    EXPECT_TRUE(client(0).WaitForLine("ended 0", kEventMs)) << "the client did not quit";
}

// A player quits from the room (the console's quit): the game ends from
// there, with the game world and the connection still up, and the process
// ends clean.
// A player quitting from the room ends clean and says goodbye: the server
// sees it leave at once, not after the link's silence (50 s until link
// problems, two minutes until the drop), and the other player sees it go.
TEST_F(TwoPlayersRunTest, APlayerWhoQuitsFromTheRoomEndsClean) {
    constexpr unsigned kGoodbyeMs = 15000;
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    client(0).Command("quit");
    EXPECT_TRUE(client(0).WaitForLine("ended 0", kEventMs)) << "the client did not quit";
    EXPECT_TRUE(server_.WaitForLine("left Ana", kGoodbyeMs)) << "the server was not told that Ana left";
    EXPECT_TRUE(client(1).WaitForLine("gone Ana", kGoodbyeMs)) << "Bruno did not see Ana go";
}

// The X display going away under a client in a room: Xlib ends the process
// with exit(1) from inside the SDL call that met the loss. The network
// library's threads are ended before the static tables they use go (no
// memory error, no hang), and the server is told that the player left.
// Console lines still queued for the window when Xlib exits are never taken,
// so the leak checker may list them: that exit skips every teardown.
TEST_F(TwoPlayersRunTest, AClientWhoseDisplayDiesEndsWithoutAFaultAndSaysGoodbye) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna, true));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    display_.reset();
    const int code = client(0).Finish(kEventMs);
    const std::string errors = client(0).Errors();
    EXPECT_EQ(code, 1) << "not Xlib's own exit: " << client(0).ErrorTail();
    EXPECT_NE(errors.find("The connection to the X display was lost"), std::string::npos) << client(0).ErrorTail();
    EXPECT_EQ(errors.find("ERROR: AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_TRUE(server_.WaitForLine("left Ana", 15000)) << "the server was not told that Ana left";
    clients_.clear();  // ended already, with Xlib's code
}

// ---- Relations ----

// The relation line the client tells for a nick, once it says "friend" when
// friend is set (the server's answers take a moment to arrive).
std::optional<std::string> Relation(GameClientProcess& client, const std::string& nick, bool friendWanted) {
    for (int tries = 0; tries < 100; ++tries) {
        client.Command("relation " + nick);
        const std::optional<std::string> line = client.WaitForLine("relation " + nick + " ", kEventMs);
        if (!line) return line;
        if (!friendWanted || line->find(" friend ") != std::string::npos) return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// Ana adds Bruno to her agenda with the console's friend command, then makes
// him a friend (category 0) in the agenda: the server keeps it, and the label
// over Bruno's figure in Ana's room turns from white to green. Bruno's own
// client sees Ana as before: relations are each player's own.
TEST_F(TwoPlayersRunTest, AFriendAddedToTheAgendaShowsItsColourInTheRoom) {
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("agenda list Ana 0", kEventMs));

    // A stranger: white (250, 250, 250, ffdf in 5:6:5), letter r.
    std::optional<std::string> before = Relation(client(0), "Bruno", false);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->rfind("1 ffdf r stranger label ", 0), 0u) << *before;

    client(0).Command("console /amigo Bruno");
    ASSERT_TRUE(server_.WaitForLine("agenda add Ana Bruno", kEventMs)) << "the server did not add Bruno";
    const std::optional<std::string> added = Relation(client(0), "Bruno", true);
    ASSERT_TRUE(added) << "Ana never had Bruno in her agenda";
    EXPECT_EQ(added->rfind("1 ffdf r friend label ", 0), 0u) << *added;  // an acquaintance looks as a stranger

    client(0).Command("agenda Bruno 0");
    ASSERT_TRUE(client(0).WaitForLine("done agenda Bruno 0", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("agenda category Ana Bruno 0", kEventMs)) << "the category never reached the server";
    const std::optional<std::string> green = Relation(client(0), "Bruno", true);
    ASSERT_TRUE(green);
    EXPECT_EQ(green->rfind("0 07c0 f friend label ", 0), 0u) << *green;
    int pixels = 0;
    ASSERT_EQ(std::sscanf(green->c_str(), "%*u %*x %*c %*s label %d", &pixels), 1) << *green;
    EXPECT_GT(pixels, 0) << "the label over Bruno is not green";

    const std::optional<std::string> seenByBruno = Relation(client(1), "Ana", false);
    ASSERT_TRUE(seenByBruno);
    EXPECT_EQ(seenByBruno->rfind("1 ffdf r stranger ", 0), 0u) << *seenByBruno;
}

}  // namespace

// A modal object window opened from the room: the server opens Bruno's bank
// (BANKOPENED, 25 coins, no objects) and he enters the modal windows' state,
// the room no longer drawn; a server's message reaches the window's chat
// strip while it is open; Escape closes it and Bruno is back
// in the same room, still connected: he walks and Ana sees him stop there.
TEST_F(TwoPlayersRunTest, AModalWindowOpenedFromTheRoomReturnsToIt) {
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom());
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));

    server_.SendServer("Bruno", ServerGamePacket::BANKOPENED, {25, 0, 0, 0, 0, 0});
    ASSERT_TRUE(client(1).WaitForLine("status 9", kEventMs)) << "the modal window did not open";
    // A server's message is a chat line: it reaches the strip. (Room speech is
    // the world's alone: the client drops it outside the main world.)
    const std::string notice = "Hola Bruno";
    std::vector<BYTE> text(notice.begin(), notice.end());
    text.push_back(0);
    server_.SendServer("Bruno", ServerGamePacket::SERVERMESSAGE, text);
    bool greeted = false;
    while (!greeted)
        if (const auto line = client(1).WaitForLine("strip ", kEventMs))
            greeted = line->find("Hola Bruno") != std::string::npos;
        else
            break;
    EXPECT_TRUE(greeted) << "the server's message did not reach the strip";

    // The bank window's close button asks the server (56), whose answer (57) closes it.
    client(1).Command("button 0");
    EXPECT_TRUE(client(1).WaitForLine("done button 0", kEventMs));
    ASSERT_TRUE(server_.WaitForLine("packet Bruno 56 ok", kEventMs));
    server_.SendServer("Bruno", ServerGamePacket::BANKCLOSED, {});
    ASSERT_TRUE(client(1).WaitForLine("status 0", kEventMs)) << "the modal window did not close";
    client(1).Command("walk 10 -10");
    EXPECT_TRUE(client(1).WaitForLine("at ", kEventMs)) << "Bruno did not walk in the room";
    EXPECT_TRUE(client(0).WaitForLine("stopped Bruno ", kEventMs)) << "Ana did not see Bruno stop";
    // Never the menu nor a lost link on the way.
    const std::vector<std::string> lines = client(1).Lines();
    const auto from = std::find(lines.begin(), lines.end(), "status 9");
    ASSERT_NE(from, lines.end());
    for (auto it = from; it != lines.end(); ++it) {
        EXPECT_NE(*it, "status 6");
        EXPECT_NE(*it, "net 2");
    }
}

namespace {

// The first report line starting with prefix that holds text, within timeoutMs.
std::optional<std::string> WaitForLineWith(GameClientProcess& c, const std::string& prefix, const std::string& text,
                                           unsigned timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        while (const std::optional<std::string> line = c.WaitForLine(prefix, 200))
            if (line->find(text) != std::string::npos) return line;
    }
    return std::nullopt;
}

}  // namespace

// Ana asks who Bruno is and the answer reaches her chat; sharing a clan, she
// follows him and his walk becomes hers; then she hosts a multichat, whose
// hot zone Bruno opens from its figures and joins with the window's button.
TEST_F(TwoPlayersRunTest, WhoisFollowingAndAMultichatJoinedFromItsHotZoneWindow) {
    ASSERT_NO_FATAL_FAILURE(StartServers(GameServerScript{}));
    ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
    ASSERT_NO_FATAL_FAILURE(StartClient(kBruno));
    ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(1, kBruno));
    ASSERT_TRUE(client(0).WaitForLine("sees Bruno ", kEventMs));
    ASSERT_TRUE(client(1).WaitForLine("sees Ana ", kEventMs));

    // Whois: 49 out, 50 back, printed with the room's name as the server's text.
    client(0).Command("console /whois Bruno");
    EXPECT_TRUE(server_.WaitForLine("whois Ana Bruno", kEventMs));
    std::optional<std::string> answer;
    for (int i = 0; i < 20 && !answer; ++i) {
        client(0).Command("chat");
        answer = WaitForLineWith(client(0), "chat ", "CELDA_A", 1000);
    }
    ASSERT_TRUE(answer) << "no whois answer on Ana's chat";
    EXPECT_NE(answer->find("Bruno"), std::string::npos) << *answer;

    // Following: only a clan member can be followed.
    server_.ShareClan({"Ana", "Bruno"});
    ASSERT_TRUE(server_.WaitForLine("done clan Ana", kEventMs));
    std::optional<std::string> following;
    for (int i = 0; i < 10 && !following; ++i) {  // once the clan has reached Ana's client
        client(0).Command("console /seguir Bruno");
        ASSERT_TRUE(client(0).WaitForLine("done console /seguir Bruno", kEventMs));
        client(0).Command("chat");
        following = WaitForLineWith(client(0), "chat ", "Sigues a", 1000);
    }
    ASSERT_TRUE(following) << "Ana does not follow Bruno";
    client(1).Command("walk 40 30");
    const std::optional<std::string> brunoAt = client(1).WaitForLine("at ", kEventMs);
    ASSERT_TRUE(brunoAt) << "Bruno did not arrive";
    const std::optional<std::string> anaAt = client(0).WaitForLine("moved ", kEventMs);
    ASSERT_TRUE(anaAt) << "Ana did not follow";
    float ax = 0, az = 0, bx = 0, bz = 0;
    ASSERT_TRUE(ReadPoint(*anaAt, ax, az));
    ASSERT_TRUE(ReadPoint(*brunoAt, bx, bz));
    EXPECT_NEAR(ax, bx, 8.0f);
    EXPECT_NEAR(az, bz, 8.0f);
    EXPECT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs)) << "Ana's follow walk was not told to the room";
    client(0).Command("console /seguir");
    ASSERT_TRUE(client(0).WaitForLine("done console /seguir", kEventMs));

    // Ana hosts a multichat; Bruno sees its hot zone, opens its window from
    // her figures and joins with its button: his walk to them, then 67.
    server_.HostChat("Ana");
    ASSERT_TRUE(server_.WaitForLine("hostchat Ana", kEventMs));
    std::optional<std::string> window;
    const auto seeUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (!window && std::chrono::steady_clock::now() < seeUntil) {
        client(1).Command("hotzone Ana");
        window = client(1).WaitForLine("hotzone ", 500);
    }
    ASSERT_TRUE(window) << "Bruno never saw Ana's hot zone";
    EXPECT_EQ(*window, "10 1 1") << "a multichat of one: Ana's line";
    client(1).Command("hotzone join");
    ASSERT_TRUE(client(1).WaitForLine("done hotzone join", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("packet Bruno 67 ok", kEventMs));
    EXPECT_TRUE(server_.WaitForLine("multichat join Bruno Ana", kEventMs));
}

// ---- The shop, the combining supply and the quest ----

// Ana, with the sample character's 250 coins, a leather helmet and five
// potions and a bargaining value of 10, clicks the vendor's figure: the shop
// opens (under X, its screen is taken); she buys two swords (58 each) and
// sells three potions (3 each); the anvil turns two potions into a tonic;
// in the corridor, the smith's quest (its window bears his name) takes the
// helmet and gives a leather bag. After each answer her money and inventory
// are the server's.
TEST_F(TwoPlayersRunTest, AShopAnAnvilAndAQuestChangeWhatAnaHoldsAsTheServerSays) {
    const bool underX = std::getenv("DISPLAY") != nullptr && std::system("command -v import >/dev/null") == 0;
    if (underX) {
        display_.emplace("640x480x24");
        ASSERT_TRUE(display_->ok());
    }
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom(underX));
    ASSERT_TRUE(client(0).WaitForLine("npcat 1 ", kEventMs)) << "the vendor got no figure";
    // The room's own "status 0", so that each later one is a window's close.
    ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs));
    auto told = [&](const std::string& command, const std::string& prefix) {
        client(0).Command(command);
        const auto line = client(0).WaitForLine(prefix, kEventMs);
        if (prefix != "done " + command) EXPECT_TRUE(client(0).WaitForLine("done " + command, kEventMs)) << command;
        else EXPECT_TRUE(line) << command;
        return line.value_or("(nothing)");
    };
    auto settles = [&](const std::string& command, const std::string& prefix, const std::string& expected) {
        std::string seen;
        for (int i = 0; i < 200 && (seen = told(command, prefix)) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return seen;
    };
    // The server's own account of Ana, and the client's, agree.
    auto holds = [&](const std::string& money, const std::string& inventory) {
        EXPECT_EQ(settles("money", "money ", money), money);
        EXPECT_EQ(settles("inventory", "inventory", inventory), inventory);
        server_.TellHoldings("Ana");
        EXPECT_EQ(server_.WaitForLine("holdings Ana ", kEventMs).value_or("?"), money + inventory);
    };
    holds("250", " 101:1 102:5");
    // The window's close answered: the room runs again (a frame of it has passed).
    auto BackInTheRoom = [&] {
        ASSERT_TRUE(client(0).WaitForLine("status 0", kEventMs)) << "the window did not close";
        told("money", "money ");
        EXPECT_EQ(told("modal", "modal "), "0");
    };

    // A click on the middle of a vendor's figure, as the test client tells it.
    auto clickVendor = [&](const std::string& id) {
        client(0).Command("figures");
        ASSERT_TRUE(client(0).WaitForLine("done figures", kEventMs));
        std::optional<ScreenBox> vendor;
        while (const std::optional<std::string> line = client(0).WaitForLine("figure ", 0)) {
            std::istringstream in(*line);
            std::string name;
            ScreenBox box;
            if (in >> name && name == id && ReadBox(in, box)) vendor = box;
        }
        ASSERT_TRUE(vendor) << "the vendor " << id << " is not on the screen";
        const std::string click = "click " + std::to_string(static_cast<int>((vendor->l + vendor->r) / 2)) + " " +
                                  std::to_string(static_cast<int>((vendor->t + vendor->b) / 2));
        told(click, "done " + click);
    };

    // The vendor's figure clicked: the shop.
    ASSERT_NO_FATAL_FAILURE(clickVendor("1"));
    ASSERT_TRUE(server_.WaitForLine("opensupply Ana 2002 opened 2", kEventMs)) << "the click opened no shop";
    ASSERT_TRUE(client(0).WaitForLine("status 9", kEventMs));
    EXPECT_EQ(settles("modal", "modal ", "6"), "6");
    if (underX) {
        told("mouse 620 470", "done mouse 620 470");  // the pointer off the lists
        const Path artefacts = BuildFolder() / "test-artefacts";
        std::filesystem::create_directories(artefacts);
        const std::vector<unsigned char> shot = XScreenshot(artefacts / "shop-window-x.png");
        ASSERT_EQ(shot.size(), 640u * 480u * 3u);
        // The prices are drawn in green (0, 200, 0) on the lists.
        int green = 0;
        for (std::size_t k = 0; k < shot.size(); k += 3)
            green += shot[k] < 40 && std::abs(shot[k + 1] - 200) < 12 && shot[k + 2] < 40;
        EXPECT_GT(green, 20) << "no prices on the screen";
    }
    told("listclick 34 2", "done listclick 34 2");
    told("amount 2", "done amount 2");
    EXPECT_TRUE(server_.WaitForLine("buy Ana 2 2 for 116 money 134", kEventMs));
    holds("134", " 101:1 102:5 2:2");
    told("listclick 33 102", "done listclick 33 102");
    told("amount 3", "done amount 3");
    EXPECT_TRUE(server_.WaitForLine("sell Ana 102 3 for 9 money 143", kEventMs));
    holds("143", " 101:1 102:2 2:2");
    told("button 0", "done button 0");
    EXPECT_TRUE(server_.WaitForLine("closesupply Ana 2", kEventMs));
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom());

    // The anvil: two potions into the give list, given; a tonic comes back.
    told("usebox yunque", "done usebox yunque");
    ASSERT_TRUE(server_.WaitForLine("opensupply Ana 1005 opened 4", kEventMs)) << "the anvil did not open";
    EXPECT_EQ(settles("modal", "modal ", "13"), "13");
    if (underX) {
        // The anvil's window with the box's picture at the lower left.
        told("mouse 620 470", "done mouse 620 470");
        const std::vector<unsigned char> shot = XScreenshot(BuildFolder() / "test-artefacts" / "supply-window-x.png");
        EXPECT_EQ(shot.size(), 640u * 480u * 3u);
    }
    told("listclick 18 102", "done listclick 18 102");
    told("amount 2", "done amount 2");
    told("button 0", "done button 0");
    EXPECT_TRUE(server_.WaitForLine("combine Ana 4 made 107", kEventMs));
    holds("143", " 101:1 2:2 107:1");
    told("button 1", "done button 1");
    EXPECT_TRUE(server_.WaitForLine("closesupply Ana 4", kEventMs));
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom());

    // In the corridor, the smith's quest takes the helmet and gives the bag.
    client(0).Command("door 0");  // the cell's one door, p1
    ASSERT_TRUE(server_.WaitForLine("entered Ana 2 PASILLO", kEventMs));
    ASSERT_TRUE(client(0).WaitForLine("room ", kEventMs)) << "the corridor never ran for Ana";
    ASSERT_TRUE(client(0).WaitForLine("npcat 2 ", kEventMs)) << "the smith got no figure";
    ASSERT_NO_FATAL_FAILURE(clickVendor("2"));
    ASSERT_TRUE(server_.WaitForLine("opensupply Ana 1006 opened 5", kEventMs)) << "the smith's click opened nothing";
    EXPECT_EQ(settles("modal", "modal ", "13"), "13");
    EXPECT_EQ(told("title", "title "), "Herrero Tom\xe1s");
    told("listclick 18 101", "done listclick 18 101");
    told("amount 1", "done amount 1");
    told("button 0", "done button 0");
    EXPECT_TRUE(server_.WaitForLine("deliver Ana 5 done 120", kEventMs));
    holds("143", " 2:2 107:1 120:1");
    told("button 1", "done button 1");
    EXPECT_TRUE(server_.WaitForLine("closesupply Ana 5", kEventMs));
    ASSERT_NO_FATAL_FAILURE(BackInTheRoom());
}

// ---- Combat ----

namespace {

// The options wheel's green icon pixels in the middle of a 640 x 480 RGB
// screenshot, where the combat screen opens it.
int WheelGreenPixels(const std::vector<unsigned char>& shot) {
    int green = 0;
    for (int y = 166; y < 166 + 148; ++y)
        for (int x = 259; x < 259 + 122; ++x) {
            const std::size_t k = (std::size_t(y) * 640 + x) * 3;
            if (shot[k + 1] > 80 && shot[k + 1] > shot[k] + 40 && shot[k + 1] > shot[k + 2] + 40) ++green;
        }
    return green;
}

// The bytes that differ between two screenshots of one size.
int ChangedBytes(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after) {
    int changed = 0;
    for (std::size_t k = 0; k < after.size(); ++k) changed += after[k] != before[k];
    return changed;
}

}  // namespace

// Under X, Ana in the sample room starts a scripted fight (the test client's
// arena command, no server's fight): the arena replaces the room, with her
// figure and the room's mobs on their sides and the options wheel open in the
// middle. The screenshot stays in the build's test-artefacts folder.
TEST_F(TwoPlayersRunTest, UnderXAFightShowsTheArenaWithItsFightersAndTheWheel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom(true));
    for (const char* id : {"7001 ", "7002 "})
        ASSERT_TRUE(client(0).WaitForLine(std::string("npcat ") + id, kEventMs)) << id << "got no figure";
    const Path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const std::vector<unsigned char> room = XScreenshot(artefacts / "combat-x-room.png");
    client(0).Command("arena");
    const std::optional<std::string> placed = client(0).WaitForLine("arena ", kEventMs);
    ASSERT_TRUE(placed);
    EXPECT_GE(std::atoi(placed->c_str()), 2) << "the room's mobs take sides";
    ASSERT_TRUE(client(0).WaitForLine("done arena", kEventMs));
    // The fighters fade in over a second; then frames drawn after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(Do(0, "frames 5"));
    const std::vector<unsigned char> arena = XScreenshot(artefacts / "combat-x-arena.png");
    ASSERT_EQ(arena.size(), 640u * 480u * 3u);
    ASSERT_EQ(room.size(), arena.size());
    // The wheel's green icons in the middle of the screen.
    const int green = WheelGreenPixels(arena), changed = ChangedBytes(room, arena);
    EXPECT_GT(green, 200) << "no wheel on the X screen";
    EXPECT_GT(changed, static_cast<int>(arena.size() / 2)) << "the arena did not replace the room";
}

// Under X, Ana fights the wolf of the sample room through the stand-in
// server: the arena replaces the room and, in her turn, a right click opens
// the options wheel around the pointer over the fighters; she then flees and
// the room comes back. The screenshot stays in the build's test-artefacts folder.
TEST_F(TwoPlayersRunTest, UnderXAFightAgainstTheWolfShowsTheArenaAndTheWheelInHerTurn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_EQ(std::system("command -v import >/dev/null"), 0);
    display_.emplace("640x480x24");
    ASSERT_TRUE(display_->ok());
    ASSERT_NO_FATAL_FAILURE(AnaInTheSampleRoom(true));
    ASSERT_TRUE(client(0).WaitForLine("npcat 7001 ", kEventMs)) << "the wolf got no figure";
    const Path artefacts = BuildFolder() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const std::vector<unsigned char> room = XScreenshot(artefacts / "fight-x-room.png");
    ASSERT_TRUE(EngageMob(0, 7001, "fight 1 open Ana")) << "the fight against the wolf never opened";
    ASSERT_TRUE(client(0).WaitForLine("status 14", kEventMs));
    bool herTurn = false;
    for (int i = 0; i < 100 && !herTurn; ++i) {
        client(0).Command("fightstate");
        const std::optional<std::string> state = client(0).WaitForLine("fight turn ", kEventMs);
        herTurn = state && state->rfind("64 points 4 attacks 2", 0) == 0 && state->find("queue 0") != std::string::npos;
        if (!herTurn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(herTurn) << "Ana's turn never came";
    // The fighters fade in over a second; then the wheel opens around the pointer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(Do(0, "frames 3"));
    client(0).Command("rclick 320 240");
    ASSERT_TRUE(client(0).WaitForLine("done rclick 320 240", kEventMs));
    ASSERT_NO_FATAL_FAILURE(Do(0, "frames 5"));
    const std::vector<unsigned char> fight = XScreenshot(artefacts / "fight-x-arena-wheel.png");
    ASSERT_EQ(fight.size(), 640u * 480u * 3u);
    ASSERT_EQ(room.size(), fight.size());
    const int green = WheelGreenPixels(fight), changed = ChangedBytes(room, fight);
    EXPECT_GT(green, 200) << "no wheel on the X screen";
    EXPECT_GT(changed, static_cast<int>(fight.size() / 2)) << "the arena did not replace the room";
    // The countdown's orange words in the upper right corner end on the screen:
    // none of their pixels reach its last three columns.
    int words = 0, atEdge = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 540; x < 640; ++x) {
            const std::size_t k = (std::size_t(y) * 640 + x) * 3;
            const bool orange = fight[k] > 230 && fight[k + 1] > 120 && fight[k + 1] < 180 && fight[k + 2] < 40;
            words += orange;
            atEdge += orange && x >= 637;
        }
    EXPECT_GT(words, 100) << "no countdown words in the upper right corner";
    EXPECT_EQ(atEdge, 0) << "the countdown's words are cut at the screen's right edge";
    client(0).Command("flee");
    EXPECT_TRUE(server_.WaitForLine("fight escaped Ana", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("status 0", kEventMs)) << "Ana never left the combat screen";
}

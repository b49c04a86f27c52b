// A person's road into a room of the stand-in game server under X: the real
// client started by the launcher's Play, driven by X input only (xdotool), the
// sample account typed into the login screen, its first character played from
// the character choice into the first sample room of the stand-in game
// server, which the stand-in login server lists. Each screen is told by its
// pixels and its X screenshot kept. The steps after the room (walking,
// hovering a figure, the HUD's windows) are each a small function below,
// switched on by its constant.

#include "launcher_road.h"
#include "login_testdir.h"
#include "x_display.h"
#include "x_road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

// ---- The steps after the room ---------------------------------------------------------------------
// A step left off (false) is named in the test's output, and the road
// passes without it.

// A left click on the room's floor walks the own figure there: the world
// interface's picking and clicks (GameInterface).
constexpr bool kFloorClicksWalk = true;
// The pointer over another figure shows its hover text (HoverText, through
// the world interface's picking).
constexpr bool kHoverTextShown = true;
// The HUD bar (Menu2.INI's NEWICONBAR) is built and its buttons act: button 7
// opens the inventory panel with the character sheet above its rows
// (HudPanels, Panels, ObjectRows); button 0 opens the talk menu, whose first
// button asks the server for the agenda window (Relations, GameAuxLoop).
constexpr bool kHudBarButtonsAct = true;

// The sample account's first character, which the character choice selects first.
constexpr const char* kFirstCharacter = "Aldric";

// The road's state once the room shows.
struct InTheRoom {
    XRoad& road;
    const ScreenLayouts& layouts;
    StandInServers& servers;
    XShot room;  // the room's settled screen
};

// ---- The road's steps after the room ---------------------------------------------------------------

// A click on an empty spot of the floor, left of the own figure (which
// stands on the room's start point): the client tells the server of a walk
// (room packet 10; it sends one at other times too), and the figure walks
// there: with the pointer moved away, the figure stands above the spot
// clicked, where only the floor was.
void WalkByClickingTheFloor(InTheRoom& at) {
    constexpr XPoint kFloor{350, 350};  // in 640 x 480 points
    const std::string walk = std::string("room ") + kFirstCharacter + " 10 ok";
    const int walksBefore = at.servers.GameLines(walk);
    at.road.Press(OnScreen(kFloor.x, kFloor.y), 0.3);
    EXPECT_TRUE(WaitFor([&] { return at.servers.GameLines(walk) > walksBefore; }, std::chrono::seconds(120)))
        << "the server was not told of a walk" << at.road.Log();
    at.road.PointAt(OnScreen(630, 470));
    // The figure's body above its feet: about 50 x 150 points at that depth.
    const bool arrived = WaitFor([&] {
        return ChangedPixels(at.room, at.road.Settled(kRoomStill), kFloor.x - 25, kFloor.y - 150, kFloor.x + 25, kFloor.y) > 1500;
    }, std::chrono::seconds(120));
    EXPECT_TRUE(arrived) << "the own figure did not walk to the spot clicked" << at.road.Log();
    at.road.Keep("walked");
    at.room = at.road.Settled(kRoomStill);
}

// The count of white pixels where a hover text naming a figure stands: above
// its head, where its name label is (`label`: the label's bottom middle, X
// pixels). The hover text is white; the labels are not.
int WhiteAboveTheHead(const XShot& shot, XPoint label) {
    const XPoint middle{label.x, label.y - OnScreen(0, 27).y};
    return WhiteAround(shot, middle, OnScreen(60, 0).x, OnScreen(0, 33).y);
}

// A pixel of a name label's text: the labels are drawn in light, cold
// colours (white, the mobs' and vendors' grey-blue), which the room's warm
// walls, floor and clothes are not.
bool IsLabelInk(const std::uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 150 && p[2] + 8 >= p[0] && p[2] + 8 >= p[1] && std::abs(p[0] - p[1]) < 24;
}

// The name labels the room draws above its figures, as a person finds them:
// groups of label-coloured (text) pixels in the view, in cells of 16 X pixels
// joined with their neighbours; the bottom middle of each group (X pixels).
std::vector<XPoint> NameLabels(const XShot& shot) {
    constexpr int kCell = 16, kColumns = kScreenW / kCell;
    const int top = OnScreen(0, 30).y / kCell, bottom = OnScreen(0, 360).y / kCell;
    std::vector<char> text(static_cast<std::size_t>(kColumns) * bottom, 0);
    for (int row = top; row < bottom; ++row)
        for (int column = 0; column < kColumns; ++column) {
            int white = 0;
            for (int y = row * kCell; y < (row + 1) * kCell; ++y)
                for (int x = column * kCell; x < (column + 1) * kCell; ++x) white += IsLabelInk(ScreenPixel(shot, x, y));
            text[static_cast<std::size_t>(row) * kColumns + column] = white >= 4;
        }
    std::vector<XPoint> labels;
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (text[start] != 1) continue;
        int left = kColumns, right = -1, lowest = -1;
        std::vector<std::size_t> stack{start};
        text[start] = 2;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            const int row = static_cast<int>(at) / kColumns, column = static_cast<int>(at) % kColumns;
            left = std::min(left, column), right = std::max(right, column), lowest = std::max(lowest, row);
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int c = column + dx, r = row + dy;
                if (c < 0 || c >= kColumns || r < top || r >= bottom) continue;
                const std::size_t next = static_cast<std::size_t>(r) * kColumns + c;
                if (text[next] == 1) text[next] = 2, stack.push_back(next);
            }
        }
        labels.push_back({(left + right + 1) * kCell / 2, (lowest + 1) * kCell});
    }
    return labels;
}

// With the HUD bar's examine button pressed (a player or a mob is named
// only once an action is chosen), the pointer moved onto each figure whose
// name label the room shows (below the label, on the head or the body
// behind it), until a hover text appears above that figure's head; a right
// click drops the action again. A figure shows it while the pointer
// is on it and not once the pointer has left: white text there, which the
// room's labels and idle motions do not bring. The client draws the text a
// frame or more after the pointer came, which a slow (sanitised) build takes
// long for, and the figures walk about: each look waits a while for the text
// to come and to go, and the labels are found again for each round. The
// screenshot shows the text with the pointer on the figure.
void HoverAFigureAndSeeItsText(InTheRoom& at) {
    constexpr int kText = 150;  // X pixels of a short text in the hover font, at the least
    constexpr int kRounds = 3;
    const XPoint away = OnScreen(630, 470);
    bool shown = false;
    std::size_t figures = 0;
    XShot seen;
    const XPoint examine = HudBarButton(at.layouts, 4);
    at.road.Press(OnScreen(examine.x, examine.y), 0.3);
    for (int round = 0; round < kRounds && !shown; ++round) {
        at.road.PointAt(away);
        const XShot off = at.road.Settled(kRoomStill);
        const std::vector<XPoint> labels = NameLabels(off);
        figures = std::max(figures, labels.size());
        if (labels.empty()) continue;
        for (const XPoint& label : labels) {
            const int before = WhiteAboveTheHead(off, label);
            // Down to the body of a figure far below its label: a mob at
            // the view's edge, a wolf lying on the bunk.
            for (const int below : {12, 24, 40, 70, 100}) {
                const XPoint spot{label.x, std::min(label.y + OnScreen(0, below).y, OnScreen(0, 370).y)};
                at.road.PointAt(spot);
                XShot on;
                const bool came = WaitFor([&] {
                    on = at.road.Look();
                    return WhiteAboveTheHead(on, label) - before >= kText;
                }, std::chrono::seconds(4));
                if (!came) continue;
                at.road.PointAt(away);
                const bool went = WaitFor([&] {
                    return WhiteAboveTheHead(at.road.Look(), label) - before < kText;
                }, std::chrono::seconds(8));
                if (went) {
                    shown = true;
                    seen = on;
                    break;
                }
            }
            if (shown) break;
        }
    }
    EXPECT_GT(figures, 0u) << "no figure's name label in the view";
    EXPECT_TRUE(shown) << "no hover text over the " << figures << " figures with labels" << at.road.Log();
    if (shown) at.road.Keep(seen, "hover-text");
    at.road.PointAt(OnScreen(20, 120));
    at.road.Xdo("mousedown 3 sleep 0.15 mouseup 3");
    at.road.PointAt(away);
    at.room = at.road.Settled(kRoomStill);
}

// HUD bar button 7 opens the inventory panel on the left side, below the bar:
// the character's objects in its rows, the character sheet above them. Its
// second click closes it again.
void OpenTheInventoryAndTheCharacterSheet(InTheRoom& at) {
    const XPoint at7 = HudBarButton(at.layouts, 7), button = OnScreen(at7.x, at7.y);
    at.road.Press(button, 0.3);
    // The side panel is 135 points wide, below the bar.
    if (!at.road.BoxChanges(at.room, 0, 40, 135, 380, "the inventory panel did not open")) return;
    const XShot open = at.road.Settled(kRoomStill);
    // The sheet in the panel's upper part, the object rows below it.
    EXPECT_GT(ChangedPixels(at.room, open, 0, 40, 135, 200), 300) << "no character sheet";
    EXPECT_GT(ChangedPixels(at.room, open, 0, 200, 135, 380), 300) << "no object rows";
    at.road.Keep("inventory-and-character-sheet");
    at.road.Press(button, 0.3);
    EXPECT_TRUE(WaitFor([&] { return ChangedPixels(at.room, at.road.Settled(kRoomStill), 0, 40, 135, 380) < 300; },
                        std::chrono::seconds(120)))
        << "the inventory panel did not close";
    at.room = at.road.Settled(kRoomStill);
}

// HUD bar button 0 (talk) slides the talk menu out below it; the menu's first
// button asks the server for the agenda (the player becomes busy), whose
// answer opens the agenda window over the room.
void OpenTheAgenda(InTheRoom& at) {
    const XPoint at0 = HudBarButton(at.layouts, 0), talk = OnScreen(at0.x, at0.y);
    const std::vector<ScreenLayouts::Entry> menu = at.layouts.Entries("MENU_HABLAR");
    ASSERT_FALSE(menu.empty()) << "Menu2.INI has no [MENU_HABLAR]";
    at.road.Press(talk, 0.3);
    // The menu hangs below the bar from button 0's left edge.
    const int from = at.layouts.Entries("NEWICONBAR")[0].x, to = std::min(640, from + 240);
    ASSERT_TRUE(at.road.BoxChanges(at.room, from, 0, to, 200, "the talk menu did not open"));
    const XShot open = at.road.Settled(kRoomStill);
    at.road.Keep(open, "talk-menu");
    // The menu as a person sees it: a box framed in gold hanging below the
    // bar; its top edge is the first run of gold below the bar about as wide
    // as the menu (the bar's own bottom edge runs across the screen). Its
    // buttons' x are from the middle of the menu, their y from its top.
    const XPoint scanFrom = OnScreen(std::max(0, from - 8), 26), scanTo = OnScreen(to, 120);
    int top = -1, left = 0, right = 0;
    for (int y = scanFrom.y; y < scanTo.y && top < 0; ++y)
        for (int x = scanFrom.x; x < scanTo.x;) {
            if (!IsFrameGold(ScreenPixel(open, x, y))) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < kScreenW && IsFrameGold(ScreenPixel(open, x, y))) ++x;
            if (x - start >= OnScreen(60, 0).x && x - start <= OnScreen(200, 0).x) {
                top = y, left = start, right = x;
                break;
            }
        }
    ASSERT_GE(top, 0) << "no gold edge of the talk menu below the bar";
    const int middle = (left + right) / 2;
    const std::string asked = std::string("packet ") + kFirstCharacter + " 154 ok";  // busy, for the agenda
    const int busy = at.servers.GameLines(asked);
    const XPoint first = OnScreen(menu[0].x, menu[0].y + 8);
    at.road.Press({middle + first.x, top + first.y}, 0.3);
    EXPECT_TRUE(WaitFor([&] { return at.servers.GameLines(asked) > busy; }, std::chrono::seconds(120)))
        << "the server was not asked for the agenda" << at.road.Log();
    // The agenda window covers much of the screen.
    EXPECT_TRUE(WaitFor([&] { return ChangedShare(at.room, at.road.Settled(kRoomStill)) > 0.2; }, std::chrono::seconds(120)))
        << "the agenda window did not open" << at.road.Log();
    at.road.Keep("agenda");
}

struct RoomStep {
    const char* name;
    bool on;
    const char* waitsFor;
    void (*run)(InTheRoom&);
};
constexpr RoomStep kRoomSteps[] = {
    {"walk by a click on the floor", kFloorClicksWalk, "the world interface's clicks", WalkByClickingTheFloor},
    {"hover text over a figure", kHoverTextShown, "the hover text", HoverAFigureAndSeeItsText},
    {"inventory and character sheet", kHudBarButtonsAct, "the HUD bar, its side panels and the sheet",
     OpenTheInventoryAndTheCharacterSheet},
    {"agenda", kHudBarButtonsAct, "the HUD bar's talk menu and the agenda window", OpenTheAgenda},
};

// The road: the launcher's Play, the licence, the main menu, the login with
// the sample account typed, the character choice, whose Entrar plays the
// first character: the client leaves the login server for the game server it
// lists, which offers the first sample room; the room shows, its screenshot
// is kept, and the steps that are on follow.
TEST(PersonsRoad, TheSampleAccountPlaysItsFirstCharacterIntoTheFirstRoomUnderX) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    RoadFromPlay play;
    bool skipped = false;
    play.Start(true, "room-road", skipped);
    if (skipped) GTEST_SKIP() << "the program has no SDL2 backend";
    if (HasFatalFailure()) return;
    XRoad& road = *play.road;
    const ScreenLayouts& layouts = *play.layouts;
    StandInServers& servers = play.servers;
    ASSERT_TRUE(RoadToTheCharacterChoice(road, layouts));

    // Entrar plays the selected character: the game server sees it join, then
    // enter the first room, and the room's view replaces the character choice.
    ASSERT_TRUE(RoadFromTheChoiceIntoTheRoom(road, layouts, servers, kFirstCharacter, "1 CELDA_A"));
    EXPECT_TRUE(play.client.running()) << road.Log();
    EXPECT_TRUE(servers.game.running()) << road.Log();
    // The character came with its objects: "character <nick> <entries> <worn>".
    const std::string character = servers.GameLine(std::string("character ") + kFirstCharacter + " ");
    EXPECT_GT(std::atoi(character.c_str()), 0) << "the character brought no objects: " << character << road.Log();

    InTheRoom at{road, layouts, servers, road.last()};
    std::string leftOut;
    for (const RoomStep& step : kRoomSteps) {
        if (!step.on) {
            leftOut += std::string("\n  ") + step.name + " (waits for " + step.waitsFor + ")";
            continue;
        }
        SCOPED_TRACE(step.name);
        step.run(at);
        if (HasFatalFailure()) return;
    }
    if (!leftOut.empty()) std::printf("Steps of the room road not taken yet:%s\n", leftOut.c_str());
    EXPECT_TRUE(play.client.running()) << road.Log();
}

}  // namespace

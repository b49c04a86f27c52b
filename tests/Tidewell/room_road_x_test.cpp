// A person's road into a room of the stand-in game server under X: the real
// client started by the launcher's Play, driven by X input only (xdotool), the
// sample account typed into the login screen, its first character played from
// the character choice into the first sample room of the stand-in game
// server, which the stand-in login server lists. Each screen is told by its
// pixels and its X screenshot kept. The steps after the room (walking,
// hovering a figure, the HUD's windows) wait for parts of the client that are
// still being built: each is a small function below, switched on by its
// constant.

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
#include <string>
#include <vector>

namespace {

// ---- The steps waiting for parts of the client ----------------------------------------------------
// Each goes on (true) once the part it needs is merged; a step left off is
// named in the test's output, and the road passes without it.

// A left click on the room's floor walks the own figure there: the world
// interface's picking and clicks (GameInterface).
constexpr bool kFloorClicksWalk = false;
// The pointer over another figure shows its hover text (HoverText, through
// the world interface's picking).
constexpr bool kHoverTextShown = false;
// The HUD bar (Menu2.INI's NEWICONBAR) is built and its buttons act: button 7
// opens the inventory panel with the character sheet above its rows
// (HudPanels, Panels, ObjectRows); button 0 opens the talk menu, whose first
// button asks the server for the agenda window (Relations, GameAuxLoop).
constexpr bool kHudBarButtonsAct = false;

// The sample account's first character, which the character choice selects first.
constexpr const char* kFirstCharacter = "Aldric";

// The road's state once the room shows.
struct InTheRoom {
    XRoad& road;
    const ScreenLayouts& layouts;
    StandInServers& servers;
    XShot room;  // the room's settled screen
};

// The count of lines of the game server's output that hold a text.
int GameServerLines(const StandInServers& servers, const std::string& text) {
    const std::string out = servers.GameOutput();
    int n = 0;
    for (std::size_t at = 0; (at = out.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
}

// The box (X pixels: left, top, right, bottom) of the pixels that differ
// clearly between two screenshots within a box of 640 x 480 points; empty
// (right < left) when none do.
struct PixelBox {
    int l = kScreenW, t = kScreenH, r = -1, b = -1;
    bool empty() const { return r < l; }
};
PixelBox ChangedBox(const XShot& a, const XShot& b, int x0, int y0, int x1, int y1) {
    PixelBox box;
    if (a.size() != b.size() || a.empty()) return box;
    const XPoint from = OnScreen(x0, y0), to = OnScreen(x1, y1);
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x) {
            const std::uint8_t *p = ScreenPixel(a, x, y), *q = ScreenPixel(b, x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 48) continue;
            box.l = std::min(box.l, x), box.r = std::max(box.r, x);
            box.t = std::min(box.t, y), box.b = std::max(box.b, y);
        }
    return box;
}

// A point inside a button of the HUD bar (panel 1 at the screen's top left):
// the image buttons 0 to 6 a little inside their top-left corner, the text
// buttons 7 and 8 (124 points wide) in the middle of their text by their
// alignment. Fails the test when the layout has no such entry.
std::optional<XPoint> HudBarButton(const ScreenLayouts& layouts, std::size_t button) {
    const std::vector<ScreenLayouts::Entry> bar = layouts.Entries("NEWICONBAR");
    if (button >= bar.size()) {
        ADD_FAILURE() << "Menu2.INI has no button " << button << " in [NEWICONBAR]";
        return std::nullopt;
    }
    const ScreenLayouts::Entry& e = bar[button];
    if (button < 7) return OnScreen(e.x + 8, e.y + 8);
    const int x = e.align == 1 ? e.x : e.align == 2 ? e.x - 62 : e.x + 62;
    return OnScreen(x, e.y + 8);
}

// ---- The road's steps after the room ---------------------------------------------------------------

// A click on the floor in front of the own figure (which stands on the
// room's start point, in the middle of the first camera's view): the
// client tells the server of the walk (room packet 10), and the view changes
// as the figure walks and stands still again.
void WalkByClickingTheFloor(InTheRoom& at) {
    const std::string walk = std::string("room ") + kFirstCharacter + " 10 ok";
    const int walksBefore = GameServerLines(at.servers, walk);
    at.road.Press(OnScreen(420, 330), 0.3);
    EXPECT_TRUE(WaitFor([&] { return GameServerLines(at.servers, walk) > walksBefore; }, std::chrono::seconds(120)))
        << "the server was not told of a walk" << at.road.Log();
    const XShot walked = at.road.Settled();
    EXPECT_GT(ChangedPixels(at.room, walked, 0, 0, 640, 360), 300) << "the view did not change with the walk";
    at.road.Keep("walked");
    at.room = walked;
}

// The pointer moved over the room's view as a person looks for a figure,
// until a hover text appears: somewhere away from the pointer (whose cursor
// changes only its own spot), more of the screen changes than the idle
// motions change between two looks at the room. The screenshot shows the
// text with the pointer on the figure.
void HoverAFigureAndSeeItsText(InTheRoom& at) {
    const XPoint away = OnScreen(630, 470);
    at.road.PointAt(away);
    const XShot base = at.road.Settled();
    const int idle = ChangedPixels(base, at.road.Settled(), 0, 0, 640, 360);
    bool shown = false;
    for (int y = 60; y <= 340 && !shown; y += 40)
        for (int x = 40; x <= 600 && !shown; x += 40) {
            at.road.PointAt(OnScreen(x, y));
            const XShot now = at.road.Settled();
            // The cursor's spot left out: the view above and below it.
            const int changed = ChangedPixels(base, now, 0, 0, 640, std::max(0, y - 40)) +
                                ChangedPixels(base, now, 0, std::min(480, y + 40), 640, 360);
            shown = changed > idle + 400;
        }
    EXPECT_TRUE(shown) << "no hover text over any figure of the view" << at.road.Log();
    if (shown) at.road.Keep("hover-text");
    at.road.PointAt(away);
    at.room = at.road.Settled();
}

// HUD bar button 7 opens the inventory panel on the left side, below the bar:
// the character's objects in its rows, the character sheet above them. Its
// second click closes it again.
void OpenTheInventoryAndTheCharacterSheet(InTheRoom& at) {
    const std::optional<XPoint> button = HudBarButton(at.layouts, 7);
    if (!button) return;
    EXPECT_TRUE(at.servers.GameSaid(std::string("character ") + kFirstCharacter + " "))
        << "the character's objects never reached the server";
    at.road.Press(*button, 0.3);
    // The side panel is 135 points wide, below the bar.
    if (!at.road.BoxChanges(at.room, 0, 40, 135, 440, "the inventory panel did not open")) return;
    const XShot open = at.road.Settled();
    // The sheet in the panel's upper part, the object rows below it.
    EXPECT_GT(ChangedPixels(at.room, open, 0, 40, 135, 200), 300) << "no character sheet";
    EXPECT_GT(ChangedPixels(at.room, open, 0, 200, 135, 440), 300) << "no object rows";
    at.road.Keep("inventory-and-character-sheet");
    at.road.Press(*button, 0.3);
    EXPECT_TRUE(WaitFor([&] { return ChangedPixels(at.room, at.road.Settled(), 0, 40, 135, 440) < 300; },
                        std::chrono::seconds(120)))
        << "the inventory panel did not close";
    at.room = at.road.Settled();
}

// HUD bar button 0 (talk) slides the talk menu out below it; the menu's first
// button asks the server for the agenda (the player becomes busy), whose
// answer opens the agenda window over the room.
void OpenTheAgenda(InTheRoom& at) {
    const std::optional<XPoint> talk = HudBarButton(at.layouts, 0);
    const std::vector<ScreenLayouts::Entry> menu = at.layouts.Entries("MENU_HABLAR");
    if (!talk) return;
    ASSERT_FALSE(menu.empty()) << "Menu2.INI has no [MENU_HABLAR]";
    at.road.Press(*talk, 0.3);
    ASSERT_TRUE(at.road.BoxChanges(at.room, 0, 0, 640, 200, "the talk menu did not open"));
    const XShot open = at.road.Settled();
    // The menu as a person sees it: the box that changed; its buttons' x are
    // from the middle of the menu, their y from its top (640 x 480 points).
    const PixelBox box = ChangedBox(at.room, open, 0, 0, 640, 200);
    ASSERT_FALSE(box.empty());
    at.road.Keep("talk-menu");
    const int left = box.l * 640 / kScreenW, top = box.t * 480 / kScreenH;
    const int width = (box.r - box.l) * 640 / kScreenW;
    const std::string asked = std::string("packet ") + kFirstCharacter + " 154 ok";  // busy, for the agenda
    const int busy = GameServerLines(at.servers, asked);
    at.road.Press(OnScreen(left + width / 2 + menu[0].x, top + menu[0].y + 8), 0.3);
    EXPECT_TRUE(WaitFor([&] { return GameServerLines(at.servers, asked) > busy; }, std::chrono::seconds(120)))
        << "the server was not asked for the agenda" << at.road.Log();
    // The agenda window covers much of the screen.
    EXPECT_TRUE(WaitFor([&] { return ChangedShare(at.room, at.road.Settled()) > 0.2; }, std::chrono::seconds(120)))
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
    // Entrar is pressed again, held longer, only while nobody joined: a press
    // that the loading room took would land on the room.
    const XPoint entrar = layouts.TextButton("INFO_MODELOS", "Entrar");
    const std::string joined = std::string("joined ") + kFirstCharacter + " ";
    bool join = false;
    for (double hold = 0.2; hold < 7 && !join; hold *= 2) {
        road.Press(entrar, hold);
        join = WaitFor([&] { return servers.GameSaid(joined); }, std::chrono::seconds(hold < 3 ? 15 : 120));
    }
    ASSERT_TRUE(join) << "Entrar did not take the character to the game server" << road.Log();
    const std::string entered = std::string("entered ") + kFirstCharacter + " 1 CELDA_A";
    // The room is told from the loading screen before it by the chat panel
    // along the bottom: its brown title bar across the screen.
    ASSERT_TRUE(road.NextScreen("room", [&](const XShot& shot) {
        const auto bar = MeanColour(shot, kScreenW, 12, 622, 1012, 636);
        return servers.GameSaid(entered) && bar[0] > 60 && bar[0] > bar[1] + 15 && bar[1] > bar[2] + 15;
    }, 240))
        << "the first room did not show";
    EXPECT_TRUE(play.client.running()) << road.Log();
    EXPECT_TRUE(servers.game.running()) << road.Log();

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

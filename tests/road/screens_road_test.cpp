// The screens a player passes through, and how they read: the options'
// Volver right after a box is ticked leaves at once without writing it; the
// character choice shows each character as its looks say and its delete
// question's buttons whole; in the room the heads of standing figures show
// below the HUD bar, the talk, trade and clan menus hang from the bar, and
// the character sheet opened from the bar leaves the bar's Inventario button
// as it was.

#include "road.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the pointer rests when it should point at nothing (640 x 480 points).
constexpr XPoint kRest{630, 300};
// The HUD bar's rows and its lips': a figure's box starts below them.
int HudBottomAt(int x) { return x < 135 || x >= 511 ? 34 : 28; }

// The lines of a section of Menu2.INI as the client reads them: comments and
// empty lines left out.
std::vector<std::string> SectionLines(const std::filesystem::path& ini, const std::string& section) {
    std::istringstream in(FileText(ini));
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The rows (X pixels) of the lines of white text between two columns, from
// the top of a box down: each a pair of its first and last row.
std::vector<std::pair<int, int>> TextLines(const XShot& shot, int left, int right, int top, int bottom) {
    std::vector<std::pair<int, int>> lines;
    int start = -1;
    for (int y = top; y <= bottom; ++y) {
        bool text = false;
        for (int x = left; x <= right && !text; ++x) text = IsWhite(ScreenPixel(shot, x, y));
        if (text && start < 0) start = y;
        if (!text && start >= 0) lines.push_back({start, y - 1}), start = -1;
    }
    return lines;
}

// The options: the first box clicked changes it; Volver, clicked once with
// the pointer gone straight there from the box, goes back to the main menu,
// and the box's key keeps its value in the client's settings.
void OptionsBackLeavesAtOnce(RoadPlayer& player, const std::filesystem::path& folder) {
    XRoad& road = player.road();
    const ScreenLayouts& layouts = player.layouts();
    const std::filesystem::path ini = folder / "Vornhal.ini";
    const std::string settings = FileText(ini);
    ASSERT_TRUE(road.PressUntil(layouts.TextButton("MAINMENU", "Opciones"), "options"));
    // A yes/no entry: the tag, the ini section and key, a name, the mark's x and y.
    const std::vector<std::string> entry = SectionLines(folder / "data" / "config" / "Menu2.INI", "OPCIONES");
    ASSERT_GE(entry.size(), 6u);
    ASSERT_EQ(entry[0], "S/N");
    const int markX = std::atoi(entry[4].c_str()), markY = std::atoi(entry[5].c_str());
    const XShot before = road.Settled();
    road.Press(OnScreen(markX + 8, markY + 8), 0.3);
    ASSERT_TRUE(road.BoxChanges(before, markX, markY, markX + 20, markY + 20, "the box did not change"));
    road.Keep("options-box-changed");
    // One press on Volver: the main menu's Conectar shows again.
    const XPoint connect = layouts.TextButton("MAINMENU", "Conectar");
    road.Press(layouts.TextButton("MENU_OPCIONES", "Volver"), 0.3);
    EXPECT_TRUE(road.NextScreen("main-menu-after-options", ShowsTextAt(connect), 30))
        << "the first Volver after a change did not go back" << player.Log();
    EXPECT_EQ(FileText(ini), settings) << "Volver wrote the changed box";
}

// The character choice: the three figures differ as their looks do (the
// two that are not lit compared by their colours), the info panel's
// captions name their values, and the delete question shows its buttons'
// words as tall as its own lines.
void TheCharacterChoiceReads(RoadPlayer& player, const std::filesystem::path& folder) {
    XRoad& road = player.road();
    ScreenReport choice;
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& r) { return r.state == 11 && r.slots.size() == 3; }, &choice))
        << "the character choice shows no three characters" << player.Log();
    const XShot shot = road.Settled();
    const ScreenReport::Named* brisa = choice.FindSlot("Brisa");
    const ScreenReport::Named* corvo = choice.FindSlot("Corvo");
    ASSERT_TRUE(brisa && corvo);
    const auto colour = [&](const ScreenBox& b) {
        const XPoint a = OnScreen(b.x0, b.y0), z = OnScreen(b.x1, b.y1);
        return MeanColour(shot, kScreenW, a.x, a.y, z.x, z.y);
    };
    const auto cb = colour(brisa->box), cc = colour(corvo->box);
    EXPECT_GT(std::abs(cb[0] - cc[0]) + std::abs(cb[1] - cc[1]) + std::abs(cb[2] - cc[2]), 20)
        << "Brisa and Corvo are dressed alike";
    road.Keep(shot, "character-choice");
    // Each caption of the info panel (entries 11, 13 ... 33 of its layout)
    // reads as the layout names what its value holds: the block, the wing,
    // the floor, the cell, the level, the experience and the attributes.
    const std::vector<std::string> layout =
        SectionLines(folder / "data" / "config" / "Menu2.INI", "INFO_MODELOS");
    for (int entry = 11; entry <= 33; entry += 2) {
        ASSERT_GT(layout.size(), static_cast<std::size_t>(4 * entry));
        const ScreenReport::Button* caption = choice.FindButton(0, entry);
        ASSERT_TRUE(caption) << "no caption " << entry << " on the character choice";
        EXPECT_EQ(UpperCase(caption->text), UpperCase(layout[4 * entry]))
            << "caption " << entry << " does not name its value";
    }

    const XPoint erase = player.layouts().TextButton("INFO_MODELOS", "Borrar");
    ASSERT_TRUE(road.PressUntil(erase, "delete-question", [](const XShot& s) { return QuestionButtons(s).size() == 2; }));
    road.PointAt(OnScreen(kRest.x, kRest.y));
    const XShot question = road.Settled();
    const std::vector<XPoint> buttons = QuestionButtons(question);
    ASSERT_EQ(buttons.size(), 2u);
    // The question's last line of text and the buttons' words, in one font.
    const std::vector<std::pair<int, int>> lines = TextLines(question, kScreenW / 2 - 200, kScreenW / 2 + 200,
                                                             kScreenH / 2 - 120, buttons[0].y + 20);
    ASSERT_GE(lines.size(), 2u);
    const auto& words = lines.back();
    const auto& text = lines[lines.size() - 2];
    EXPECT_GE(words.second - words.first, text.second - text.first - 1)
        << "the buttons' words are cut: " << words.second - words.first + 1 << " rows against the text's "
        << text.second - text.first + 1;
    road.Keep(question, "delete-question");
    // Its second button, Cancelar, keeps the character.
    ASSERT_TRUE(road.PressUntil(buttons[1], "delete-cancelled",
                                [](const XShot& s) { return QuestionButtons(s).empty(); }));
}

// In the room: every standing figure's box starts below the HUD bar, also
// the own figure's once it has walked to the back of the cell.
void HeadsShowBelowTheBar(RoadPlayer& player, const ServerLog& log) {
    const auto below = [](const ScreenReport& r, std::string* which) {
        for (const ScreenReport::Entity& e : r.entities) {
            if (e.kind == "hotzone") continue;
            if (e.box.y0 < HudBottomAt((e.box.x0 + e.box.x1) / 2)) {
                *which = e.name + " at " + std::to_string(e.box.x0) + "," + std::to_string(e.box.y0);
                return false;
            }
        }
        return true;
    };
    std::string hidden;
    ScreenReport r;
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.Self(); }, &r));
    EXPECT_TRUE(below(r, &hidden)) << "a head under the HUD bar: " << hidden;
    // The back of the cell, left of the standing wolf, where the cameras look
    // up to the wall (640 x 480 points).
    constexpr XPoint kBack{280, 225};
    const std::string walk = "room " + player.nick() + " 10 ok";
    const int walks = log.Count(walk);
    player.Click(kBack.x, kBack.y);
    ASSERT_TRUE(log.WaitMore(walk, walks)) << "the server was not told of a walk" << player.Log();
    player.PointAt(kRest.x, kRest.y);
    int last = -1;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) {
        const ScreenReport::Entity* self = s.Self();
        const int feet = self ? self->box.y1 : -1, before = last;
        last = feet;
        return self && std::abs(feet - kBack.y) < 30 && feet == before;
    }, &r)) << "the figure did not walk to the back" << player.Log();
    EXPECT_TRUE(below(r, &hidden)) << "a head under the HUD bar: " << hidden;
    player.Keep("at-the-back");
}

// The talk, trade and clan menus, opened by a click on their bar buttons
// (0, 1 and 5), hang from the bar: between the bar's icons and the menu's
// top (rows 20 to 26 over the menu's columns) the screen shows the bar's
// lower band, coloured as the left lip (at x 30, left of the game clock it
// ends short of), not the room.
void TheMenusHangFromTheBar(RoadPlayer& player) {
    XRoad& road = player.road();
    const struct {
        std::size_t button;
        int panel;
    } menus[] = {{0, 2}, {1, 3}, {5, 4}};
    for (const auto& m : menus) {
        ASSERT_TRUE(player.HudButton(m.button));
        ScreenReport r;
        ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.FindButton(m.panel, 2) != nullptr; }, &r))
            << "the menu of bar button " << m.button << " did not open" << player.Log();
        // The pointer down on the menu's last line, off the rows looked at.
        ASSERT_TRUE(r.FindButton(m.panel, 0));
        const ScreenBox first = r.FindButton(m.panel, 0)->box, last = r.FindButton(m.panel, 2)->box;
        player.PointAt((last.x0 + last.x1) / 2, (last.y0 + last.y1) / 2);
        ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.panel == m.panel && s.panelButton == 2; }))
            << "the menu's last line did not light" << player.Log();
        const XShot shot = road.Settled(kRoomStill);
        const std::uint8_t* lip = ScreenPixel(shot, OnScreen(30, 24).x, OnScreen(30, 24).y);
        const XPoint a = OnScreen(first.x0 + 4, 20), z = OnScreen(first.x1 - 4, 26);
        int room = 0, all = 0;
        for (int y = a.y; y <= z.y; ++y)
            for (int x = a.x; x <= z.x; ++x, ++all) {
                const std::uint8_t* p = ScreenPixel(shot, x, y);
                room += std::abs(p[0] - lip[0]) + std::abs(p[1] - lip[1]) + std::abs(p[2] - lip[2]) > 12;
            }
        EXPECT_LT(room, all / 50) << "the room shows between the bar and the menu of bar button " << m.button << ": "
                                  << room << " of " << all << " pixels";
        road.Keep(shot, ("menu-" + std::to_string(m.button)).c_str());
        // The pointer gone to the right of the menu closes it.
        player.PointAt(kRest.x, kRest.y);
        ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.FindButton(m.panel, 0) == nullptr; }))
            << "the menu of bar button " << m.button << " did not close" << player.Log();
    }
}

// The inventory and the equipment view opened from the bar: the character
// sheet's header and the armour line print below the bar, not over its
// Inventario button, which reads as it did before.
void TheSheetLeavesTheBarAlone(RoadPlayer& player) {
    XRoad& road = player.road();
    const ScreenLayouts& layouts = player.layouts();
    const ScreenLayouts::Entry button = layouts.Entries("NEWICONBAR").at(7);
    // The button's text: 124 points wide by its alignment, the font's rows from its y.
    const int x0 = button.align == 1 ? button.x - 62 : button.align == 2 ? button.x - 124 : button.x;
    const ScreenBox text{x0, button.y, x0 + 124, button.y + 15};
    player.PointAt(kRest.x, kRest.y);
    const XShot closed = road.Settled(kRoomStill);
    // Once window `id` shows, with the pointer away from the bar, the button's text reads as before.
    const auto barAsBefore = [&](unsigned long id, const char* shot, const char* what) {
        ScreenReport open;
        EXPECT_TRUE(player.WaitReport([&](const ScreenReport& r) { return r.FindWindow(id) != nullptr; }, &open))
            << "the " << shot << " did not open" << player.Log();
        player.PointAt(kRest.x, kRest.y);
        const XShot seen = road.Settled(kRoomStill);
        EXPECT_LT(ChangedPixels(closed, seen, text.x0, text.y0, text.x1, text.y1), 30)
            << what << " prints over the bar's Inventario";
        road.Keep(seen, shot);
        return open;
    };
    const XPoint inventory = HudBarButton(layouts, 7);
    player.Click(inventory.x, inventory.y);
    const ScreenReport open = barAsBefore(5, "character-sheet", "the character sheet");
    // The equipment tab (control 19 of the panel) shows the worn objects and the armour line.
    const ScreenReport::Control* tab = nullptr;
    for (const ScreenReport::Control& c : open.controls)
        if (c.window == 5 && c.id == 19) tab = &c;
    ASSERT_TRUE(tab) << "the panel shows no equipment tab";
    player.Click(tab->box);
    barAsBefore(6, "equipment", "the armour line");
}

TEST(Road, Screens) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& player = world.Open("Aldric", "screens");
    ASSERT_FALSE(HasFailure());
    XRoad& road = player.road();
    ASSERT_TRUE(RoadToTheMainMenu(road));
    OptionsBackLeavesAtOnce(player, world.folder());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(road.PressUntil(player.layouts().TextButton("MAINMENU", "Conectar"), "login"));
    ASSERT_TRUE(player.FillTheLogin("prueba1", "brenmoor"));
    ASSERT_TRUE(RoadFromTheLoginToTheChoice(road, player.layouts()));
    TheCharacterChoiceReads(player, world.folder());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RoadFromTheChoiceIntoTheRoom(road, player.layouts(), world.servers(), "Aldric", "1 CELDA_A"));
    HeadsShowBelowTheBar(player, world.log());
    if (HasFatalFailure()) return;
    TheMenusHangFromTheBar(player);
    if (HasFatalFailure()) return;
    TheSheetLeavesTheBarAlone(player);
}

}  // namespace

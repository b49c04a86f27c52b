// The level-up by mouse: Brisa, who has just reached level 2, opens the
// level-up window from the inventory panel, spends her points on two
// attributes (one at a time and ten at a time) and on her fighting, undoes it,
// spends them again and accepts; the server keeps the new values, and the
// window opened again shows them with nothing left to spend.

#include "road.h"

#include <gtest/gtest.h>

namespace {

// The level-up window's buttons (the screen's shared buttons).
constexpr unsigned long kStrength = 2, kAgility = 4, kAccept = 10, kUndo = 11;
// Its title label, printed at y -2.
constexpr int kTitle = 25;
// The inventory panel (window 5), its level-up button (control 18) and the skill list (window 64).
constexpr unsigned long kInventoryPanel = 5, kLevelUpControl = 18, kSkillList = 64;
// The HUD bar's inventory button.
constexpr std::size_t kInventoryButton = 7;

bool Points(const ScreenReport& r, int stat, int skill) {
    return r.state == 9 && r.aux == 11 && r.levelUp && *r.levelUp == std::make_pair(stat, skill);
}

// The window opened from the inventory panel's level-up button.
void OpenTheLevelUp(RoadPlayer& p, const char* shot) {
    SCOPED_TRACE(shot);
    ASSERT_TRUE(p.HudButton(kInventoryButton));
    ScreenReport r;
    const auto levelUpButton = [](const ScreenReport& s) -> const ScreenReport::Control* {
        for (const ScreenReport::Control& c : s.controls)
            if (c.window == kInventoryPanel && c.id == kLevelUpControl) return &c;
        return nullptr;
    };
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return levelUpButton(s) != nullptr; }, &r))
        << "no inventory panel" << p.Log();
    p.Keep((std::string(shot) + "-inventory").c_str());
    p.Click(levelUpButton(r)->box);
    ASSERT_TRUE(p.WaitReport([](const ScreenReport& s) { return s.state == 9 && s.aux == 11 && s.levelUp; }, &r))
        << "the level-up window did not open" << p.Log();
    ASSERT_TRUE(p.WaitReport([](const ScreenReport& s) { return s.FindButton(0, kAccept) && s.FindWindow(kSkillList); }))
        << "no accept button or skill list" << p.Log();
}

// A click (left or right) on a button of the window, until the points left are as asked.
void Press(RoadPlayer& p, unsigned long button, bool right, int stat, int skill) {
    ScreenReport r;
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.FindButton(0, button); }, &r)) << "no button " << button;
    if (right) p.RightClick(r.FindButton(0, button)->box);
    else p.Click(r.FindButton(0, button)->box);
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return Points(s, stat, skill); }, &r, std::chrono::seconds(20)))
        << "button " << button << " left " << (r.levelUp ? r.levelUp->first : -1) << " "
        << (r.levelUp ? r.levelUp->second : -1) << ", not " << stat << " " << skill;
}

// A click on the skill list's line of a skill: one point spent on it.
void RaiseSkill(RoadPlayer& p, int skill, int stat, int skillLeft) {
    ScreenReport r;
    const auto line = [&](const ScreenReport& s) -> const ScreenReport::Row* {
        for (const ScreenReport::Row& row : s.rows)
            if (row.window == kSkillList && row.index == skill) return &row;
        return nullptr;
    };
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return line(s) != nullptr; }, &r)) << "no skill line " << skill;
    p.Click(line(r)->box);
    ASSERT_TRUE(p.WaitReport([&](const ScreenReport& s) { return Points(s, stat, skillLeft); }, &r, std::chrono::seconds(20)))
        << "skill " << skill << " not raised";
}

// Brisa's 12 stat points and 3 skill points spent: two on strength one at a
// time, ten on agility at once (the right button), three on fighting.
void SpendAll(RoadPlayer& p) {
    Press(p, kStrength, false, 11, 3);
    Press(p, kStrength, false, 10, 3);
    Press(p, kAgility, true, 0, 3);
    for (int left = 2; left >= 0; --left) RaiseSkill(p, 0, 0, left);
}

TEST(Road, LevelUp) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    const ServerLog log = world.log();
    RoadPlayer& brisa = world.Enter("Brisa", "levelup");
    ASSERT_FALSE(HasFailure());

    OpenTheLevelUp(brisa, "first");
    ASSERT_FALSE(HasFailure());
    ScreenReport r;
    ASSERT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return Points(s, 12, 3); }, &r, std::chrono::seconds(20)))
        << "not her points to spend: " << (r.levelUp ? r.levelUp->first : -1) << " "
        << (r.levelUp ? r.levelUp->second : -1);
    brisa.Keep("window");
    const ScreenReport::Button* title = r.FindButton(0, kTitle);
    ASSERT_NE(title, nullptr) << "no title label";
    EXPECT_EQ(title->text, "Atributos");
    EXPECT_EQ(TitleBandFault(brisa.road().Look(), title->box), "") << "the title does not show whole";
    SpendAll(brisa);
    ASSERT_FALSE(HasFailure());
    brisa.Keep("spent");

    // Undo: the points come back, and nothing reaches the server.
    Press(brisa, kUndo, false, 12, 3);
    ASSERT_FALSE(HasFailure());
    brisa.Keep("undone");
    EXPECT_EQ(log.Count("levelup Brisa"), 0);

    SpendAll(brisa);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return s.FindButton(0, kAccept); }, &r));
    brisa.Click(r.FindButton(0, kAccept)->box);
    EXPECT_TRUE(log.WaitMore("levelup Brisa points 0 0 attributes 12 20 10 10 10 10", 0)) << brisa.Log();
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return s.state == 0 && s.Self(); }))
        << "not back in the room" << brisa.Log();
    brisa.Keep("accepted");

    // Opened again: the new values, nothing left; accept without a change sends nothing.
    OpenTheLevelUp(brisa, "again");
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return Points(s, 0, 0); }));
    brisa.Keep("again");
    ASSERT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return s.FindButton(0, kAccept); }, &r));
    brisa.Click(r.FindButton(0, kAccept)->box);
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return s.state == 0; })) << brisa.Log();
    EXPECT_EQ(log.Count("levelup Brisa"), 1) << "an accept without a change sent the values";
}

}  // namespace

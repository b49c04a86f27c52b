#pragma once
// The level-up window (modal window type 11): stat points spent on the six
// attributes and skill points on the class's skills (the skill list, window
// 64), drawn as bars and sent as SETPLAYERVARS on accept. Its init, frame and
// exit are declared in GameAuxLoop.h; OpenSkillListWindow in GameCombat.h.

#include <vector>

#include "platform/types.h"

// -- One screen (the level-up window): set by its init, reset by reset --
// Points not yet spent in this window (the skill list's share is
// SkillPointsLeft of GameAuxLoop.h).
extern int StatPointsLeft;
// Points added in this window: [0] hit points (never changed here), [1] A1,
// [2] A2, [3] A4, [4] A3, [5] A5, [6] A6; the skills' share is
// LevelUpPendingSkills of GameAuxLoop.h.
constexpr int kLevelUpSpentCount = 7;
extern int LevelUpSpent[kLevelUpSpentCount];
// An attribute stops at this value.
constexpr int kAttributeCap = 250;

// The "+" buttons' slots in attribute order A1, A2, A4, A3, A5, A6, the
// accept and reset buttons.
constexpr int kLevelUpPlusButtons[6] = {2, 4, 6, 7, 8, 9};
constexpr int kLevelUpAccept = 10, kLevelUpReset = 11;
// The record's attribute (0 = A1 .. 5 = A6) a spent counter 1..6 adds to.
int LevelUpAttributeOf(int spentIndex);
// A click of the window: left (one point) or right (ten at a time) on a
// button slot; accept and reset act on a left click.
void LevelUpButtonClick(int button, bool right);
// The frame's clicks: the click sample on a hovered button, then its action.
void LevelUpWindowInput();
// SETPLAYERVARS as accept sends it, from the record after the update.
std::vector<BYTE> BuildPlayerVarsPayload();
// The hit points bar's widths (out of 100) for a maximum, the points added,
// the hit points and the stat points to spend; false when there is nothing
// to divide by (no bar drawn).
bool HitPointBarWidths(DWORD maximum, int added, DWORD hitPoints, DWORD statPoints, int& total, int& current);

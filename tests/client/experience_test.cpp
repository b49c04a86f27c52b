// The level of an experience value and the experience a level needs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/gameplay/GameCombat.h"

namespace {

TEST(Experience, LevelsFollowTheirNeeds) {
    const struct {
        float experience;
        int level;
    } cases[] = {
        {0.0f, 1},      {199.9f, 1},          {200.0f, 2},    {599.0f, 2},
        {600.0f, 3},    {1200.0f, 4},         {-1.0f, 0},     {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, 255},   {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelFromExperience(c.experience), c.level) << c.experience;
    const struct {
        int level;
        float need;
    } needs[] = {{0, 0}, {1, 0}, {2, 200}, {3, 600}, {4, 1200}, {255, 6477000}};
    for (const auto& n : needs) EXPECT_EQ(ExperienceForLevel(static_cast<BYTE>(n.level)), n.need) << n.level;
    // Each level from 1 to 253 starts exactly at its need; the need of 254 already gives 255.
    for (int level = 1; level <= 253; ++level) {
        EXPECT_EQ(LevelFromExperience(ExperienceForLevel(static_cast<BYTE>(level))), level);
        EXPECT_EQ(LevelFromExperience(std::nextafter(ExperienceForLevel(static_cast<BYTE>(level + 1)), 0.0f)), level);
    }
    EXPECT_EQ(LevelFromExperience(ExperienceForLevel(254)), 255);
}

}  // namespace

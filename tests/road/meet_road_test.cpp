// Two players meet: a second client of the sample folder, on a second X
// display, enters the room where the first stands, and each sees the other.

#include "road.h"

#include <gtest/gtest.h>

namespace {

TEST(Road, Meet) {
    ROAD_NEEDS_X();
    RoadWorld world;
    RoadPlayer& aldric = world.Enter("Aldric", "meet");
    RoadPlayer& brisa = world.Enter("Brisa", "meet");
    ASSERT_FALSE(HasFailure());
    for (auto [self, other] : {std::pair{&aldric, &brisa}, std::pair{&brisa, &aldric}}) {
        EXPECT_TRUE(self->WaitReport([seen = other](const ScreenReport& r) { return r.FindEntity("player", seen->nick()); }))
            << self->nick() << " does not see " << other->nick() << self->Log();
        self->Keep("met");
    }
    EXPECT_TRUE(aldric.client.running() && brisa.client.running());
}

}  // namespace

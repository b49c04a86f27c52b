// The world interface end to end: a whole client, a real process in its own
// copy of the sample game folder, against the stand-in login and game servers
// on loopback. The player walks by clicking the floor with the mouse (the
// headless backend's injected input) and opens the room's chest by clicking
// its box, as a player does, not through the console.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "client_run.h"
#include "room_content.h"

namespace {

using namespace clientrun;

class InterfaceRunTest : public RunTest {
protected:
    InterfaceRunTest() : RunTest(1) {}
    void Start() {
        GameServerScript script;
        script.content = SampleRoomContent();
        ASSERT_NO_FATAL_FAILURE(StartServers(script, {kAna}));
        ASSERT_NO_FATAL_FAILURE(StartClient(kAna));
        ASSERT_NO_FATAL_FAILURE(EnterFirstRoom(0, kAna));
        ASSERT_TRUE(client(0).WaitForLine("var 100 1", kEventMs)) << "the room's variables";
    }
};

TEST_F(InterfaceRunTest, APlayerWalksByClickingTheFloorAndOpensTheChestByClickingIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A click on the floor: the figure walks there and the room is told.
    client(0).Command("clickfloor -15 -40");
    ASSERT_TRUE(client(0).WaitForLine("done clickfloor", kEventMs));
    const std::optional<std::string> at = client(0).WaitForLine("at ", kEventMs);
    ASSERT_TRUE(at) << "the figure did not walk";
    float x = 0, z = 0;
    ASSERT_TRUE(ReadPoint(*at, x, z));
    EXPECT_NEAR(x, -15.0f, 8.0f);
    EXPECT_NEAR(z, -40.0f, 8.0f);
    EXPECT_TRUE(server_.WaitForLine("room Ana 10 ok", kEventMs));

    // A click on the chest's box: the figure walks to it and opens its supply.
    // (The start point's camera shows the other half of the cell: the walk
    // above brought the camera that shows the chest.)
    // The wolf's corpse lies before the chest at a random heading, and in
    // some its hit box covers the chest's middle: the click aims at the part
    // of the chest no figure covers, as a player does. Here it lies so.
    client(0).Command("npcturn 7002 259");
    ASSERT_TRUE(client(0).WaitForLine("done npcturn", kEventMs));
    client(0).Command("clickbox cofre");
    const std::optional<std::string> hover = client(0).WaitForLine("hover ", kEventMs);
    ASSERT_TRUE(client(0).WaitForLine("done clickbox", kEventMs));
    EXPECT_EQ(hover.value_or("(none told)"), "cofre") << "the pointer does not rest on the chest";
    EXPECT_TRUE(server_.WaitForLine("opensupply Ana 1001 opened 1", kEventMs));
    EXPECT_TRUE(client(0).WaitForLine("supply 1 25 1", kEventMs));
}

}  // namespace

// Chat: lines typed by keys go to the room and show at the bottom of the
// chat panel, which follows each new line, also while the inventory panel
// pushes it down and after it closed; the wolf that notices the player warns
// once, however long the player stays in its sight.

#include "road.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr unsigned long kChatWindow = 2, kInventoryWindow = 5;
// The typing limit mutes a player for the fourth line within 5 s: the lines go 2.5 s apart.
constexpr unsigned long kBetweenLinesMs = 2500;
// The wolf's warning (text 898), its ASCII part.
constexpr const char* kWarning = "te persigue";

// The text of the chat panel's lowest line shown ("" when it shows none).
std::string NewestShown(const ScreenReport& r) {
    const ScreenReport::Row* last = nullptr;
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == kChatWindow && (!last || row.index > last->index)) last = &row;
    return last ? last->text : "";
}

int ShownWith(const ScreenReport& r, const std::string& text) {
    int n = 0;
    for (const ScreenReport::Row& row : r.rows) n += row.window == kChatWindow && row.text.find(text) != std::string::npos;
    return n;
}

// A line typed into the chat line and sent with Return: the server hears it
// (room packet 3) and the panel's lowest line shows it.
void Say(RoadPlayer& player, const ServerLog& log, const std::string& text, const char* shot) {
    SCOPED_TRACE(shot);
    const unsigned long since = player.Report().time;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& r) { return r.time > since + kBetweenLinesMs; }));
    const std::string said = "room " + player.nick() + " 3 ok";
    const int before = log.Count(said);
    player.Type(text);
    player.Key("Return");
    EXPECT_TRUE(log.WaitMore(said, before)) << "the server did not hear \"" << text << "\"" << player.Log();
    ScreenReport seen;
    EXPECT_TRUE(player.WaitReport([&](const ScreenReport& r) { return NewestShown(r).find(text) != std::string::npos; },
                                  &seen))
        << "the chat panel's lowest line is \"" << NewestShown(seen) << "\", not \"" << text << "\"" << player.Log();
    player.Keep(shot);
}

TEST(Road, Chat) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "chat");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();
    const std::string notice = "notice Aldric 7001";

    // The wolf at the back of the cell sees Aldric at the start point.
    ScreenReport warned;
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& r) { return ShownWith(r, kWarning) > 0; }, &warned))
        << "no warning of the wolf in the chat panel" << aldric.Log();
    EXPECT_TRUE(log.WaitMore(notice, 0)) << "the server was not told" << aldric.Log();
    aldric.Keep("warned");

    Say(aldric, log, "hola a todos", "said-1");
    Say(aldric, log, "aqui Aldric, en la celda", "said-2");
    // The inventory panel pushes the chat down below it.
    const XPoint inventory = HudBarButton(aldric.layouts(), 7);
    aldric.Click(inventory.x, inventory.y);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& r) { return r.FindWindow(kInventoryWindow) != nullptr; }))
        << "the inventory panel did not open" << aldric.Log();
    Say(aldric, log, "con el inventario abierto", "said-with-the-inventory");
    Say(aldric, log, "y otra linea mas", "said-again-with-the-inventory");
    aldric.Click(inventory.x, inventory.y);
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& r) { return r.FindWindow(kInventoryWindow) == nullptr; }))
        << "the inventory panel did not close" << aldric.Log();
    Say(aldric, log, "ya sin el inventario", "said-after-the-inventory");

    // All that while Aldric stood in the wolf's sight, its head swaying: the
    // server was told once (each notice comes with its warning).
    EXPECT_EQ(log.Count(notice), 1) << aldric.Log();
    EXPECT_TRUE(aldric.client.running()) << aldric.Log();
}

}  // namespace

// Buying from the vendor and selling to him: a click on "tendero Aldo"
// opens his shop; a click on an object of his offer opens the amount window,
// whose accept buys one; a click on an object of the inventory opens it for
// a sale, which Escape closes unsent and the accept sends. At each step the
// shop's money and its inventory list show the server's account; the close
// button ends the shop, and the inventory panel shows what the shop left.

#include "object_windows.h"
#include "road.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The windows of the shop: its inventory and the vendor's offer.
constexpr unsigned long kShopInventory = 33, kShopOffer = 34;
// The shop's close button and money label.
constexpr int kCloseButton = 0, kMoneyLabel = 2;

// The money the server's last line of a kind ("buy Aldric ... money N") leaves the player.
long MoneyAfter(const StandInServers& servers, const std::string& prefix) {
    const std::string out = servers.GameOutput();
    const std::size_t at = out.rfind("\n" + prefix);
    if (at == std::string::npos) return -1;
    const std::size_t money = out.find(" money ", at + 1);
    return money == std::string::npos ? -1 : std::strtol(out.c_str() + money + 7, nullptr, 10);
}

bool MoneyShows(const ScreenReport& r, long money) {
    const ScreenReport::Button* label = r.FindButton(0, kMoneyLabel);
    return label && label->text == std::to_string(money);
}

TEST(Road, Shop) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "shop");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    // A spot of the vendor where the pointer shows that a click talks to him.
    ScreenReport r;
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.FindEntity("vendor"); }, &r))
        << "the vendor is not drawn" << aldric.Log();
    const ScreenReport::Entity vendor = *r.FindEntity("vendor");
    const auto spot = aldric.FindHover(vendor.box, "TRATAR CON " + UpperCase(vendor.name));
    ASSERT_TRUE(spot) << "no spot of the vendor offers to talk to him" << aldric.Log();
    const int opened = log.Count("opensupply Aldric");
    aldric.Click(spot->first.x, spot->first.y);
    ASSERT_TRUE(log.WaitMore("opensupply Aldric", opened)) << "the click on the vendor asked for no shop" << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return s.state == kObjectWindowsState && RowWith(s, kShopOffer, "maza") && RowWith(s, kShopInventory, "de salud") &&
               s.FindButton(0, kMoneyLabel);
    }, &r)) << "the shop did not show its offer and the inventory" << aldric.Log();
    EXPECT_TRUE(Shows(r, kShopInventory, "de salud", 5));
    EXPECT_FALSE(RowWith(r, kShopInventory, "maza"));
    aldric.Keep("shop");

    // Buying a mace: the server's account and the screen agree.
    PlaceAmount(aldric, log, kShopOffer, "maza", 0, "buy Aldric 5 1 for", "buy-amount");
    const long afterBuying = MoneyAfter(world.servers(), "buy Aldric");
    EXPECT_GT(afterBuying, 0);
    EXPECT_TRUE(aldric.WaitReport([&](const ScreenReport& s) { return MoneyShows(s, afterBuying); }, &r))
        << "the money " << afterBuying << " is not shown" << aldric.Log();
    // The mace comes last in the list, below the game sets.
    EXPECT_TRUE(ScrolledListShows(aldric, kShopInventory, [](const ScreenReport& s) { return Shows(s, kShopInventory, "maza", 1); }))
        << "the mace bought is not shown" << aldric.Log();
    r = aldric.Report();
    aldric.Keep("bought");

    // Selling a potion, once Escape closed the first window.
    PlaceAmount(aldric, log, kShopInventory, "de salud", 0, "sell Aldric 102 1 for", "sell-amount", true);
    const long afterSelling = MoneyAfter(world.servers(), "sell Aldric");
    EXPECT_GT(afterSelling, afterBuying);
    EXPECT_TRUE(aldric.WaitReport([&](const ScreenReport& s) {
        return Shows(s, kShopInventory, "de salud", 4) && MoneyShows(s, afterSelling);
    }, &r)) << "the potion sold or the money " << afterSelling << " is not shown" << aldric.Log();
    aldric.Keep("sold");

    // The close button ends the shop; the inventory panel shows its account.
    ASSERT_NO_FATAL_FAILURE(ClickButton(aldric, 0, kCloseButton, "the shop's close button"));
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.state == kRoomState; }, &r))
        << "the close button did not end the shop" << aldric.Log();
    ASSERT_NO_FATAL_FAILURE(OpenTheInventoryPanel(aldric));
    EXPECT_TRUE(aldric.WaitReport([&](const ScreenReport& s) {
        return Shows(s, kInventoryPanel, "monedas", afterSelling) && Shows(s, kInventoryPanel, "de salud", 4);
    }, &r)) << "the inventory panel does not show the money and the potions the shop left" << aldric.Log();
    aldric.Keep("inventory");
    // The mace, bought last, is the list's last line: the wheel brings it up.
    const std::vector<ScreenReport::Row> rows = r.RowsOf(kInventoryPanel);
    ASSERT_FALSE(rows.empty());
    aldric.PointAt((rows.back().box.x0 + rows.back().box.x1) / 2, (rows.back().box.y0 + rows.back().box.y1) / 2);
    bool mace = false;
    for (int turn = 0; turn < 12 && !mace; ++turn) {
        aldric.road().Xdo("click --window " + aldric.road().window() + " 5");
        mace = aldric.WaitReport([](const ScreenReport& s) { return Shows(s, kInventoryPanel, "maza", 1); }, &r,
                                 std::chrono::seconds(10));
    }
    EXPECT_TRUE(mace) << "the mace is not in the inventory panel" << aldric.Log();
    aldric.Keep("inventory-mace");
    EXPECT_TRUE(aldric.client.running());
}

}  // namespace

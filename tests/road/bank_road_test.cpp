// The bank at the ticket office: the player walks until the room's camera
// shows "TAQUILLA", a click on it opens the bank; a click on the money line
// of the inventory with an amount typed deposits coins, a click on an object
// deposits it, a click on the bank's money line withdraws coins; both lists
// follow the server's account, and the bank opened again keeps it.

#include "object_windows.h"
#include "road.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The bank's windows: the player's inventory and the stored objects.
constexpr unsigned long kBankInventory = 16, kBankStored = 17;
// The bank's close button and its title label.
constexpr int kCloseButton = 0, kTitle = 4;
// Spots of CELDA_A's floor in the first camera's view from which the figure
// walks into the part of the room that the ticket office's camera shows.
constexpr XPoint kTowardsTheOffice[] = {{300, 330}, {200, 300}};

// Clicks the ticket office and waits for the bank's lists.
void OpenTheBank(RoadPlayer& player, const ServerLog& log, ScreenReport& r) {
    const ScreenReport::Named* office = r.FindBox("TAQUILLA");
    ASSERT_NE(office, nullptr);
    const int opened = log.Count("bank opened " + player.nick());
    player.Click(office->box);
    ASSERT_TRUE(log.WaitMore("bank opened " + player.nick(), opened)) << "the click on TAQUILLA opened no bank" << player.Log();
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) {
        return s.state == kObjectWindowsState && RowWith(s, kBankInventory, "monedas") && RowWith(s, kBankStored, "monedas");
    }, &r)) << "the bank's lists are not shown" << player.Log();
}

TEST(Road, Bank) {
    ROAD_NEEDS_X();
    RoadWorld world;
    ASSERT_TRUE(world.ok());
    RoadPlayer& aldric = world.Enter("Aldric", "bank");
    ASSERT_FALSE(HasFailure());
    const ServerLog log = world.log();

    // Walking until the ticket office is in view.
    ScreenReport r;
    bool office = false;
    for (const XPoint& spot : kTowardsTheOffice) {
        if (office) break;
        aldric.Click(spot.x, spot.y);
        office = aldric.WaitReport([](const ScreenReport& s) { return s.FindBox("TAQUILLA"); }, &r, std::chrono::seconds(60));
    }
    ASSERT_TRUE(office) << "the walk did not bring TAQUILLA into view" << aldric.Log();
    aldric.Keep("office");
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(aldric, log, r));
    EXPECT_TRUE(Shows(r, kBankInventory, "monedas", 250) && Shows(r, kBankStored, "monedas", 0));
    aldric.Keep("bank");
    const ScreenReport::Button* title = r.FindButton(0, kTitle);
    ASSERT_NE(title, nullptr) << "no title label";
    EXPECT_EQ(TitleBandFault(aldric.road().Look(), title->box), "") << "the title does not show whole";

    PlaceAmount(aldric, log, kBankInventory, "monedas", 25, "deposit Aldric 1 25 done", "deposit-amount");
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return Shows(s, kBankInventory, "monedas", 225) && Shows(s, kBankStored, "monedas", 25);
    }, &r)) << "the coins deposited are not shown" << aldric.Log();
    aldric.Keep("deposited");

    PlaceAmount(aldric, log, kBankInventory, "casco", 0, "deposit Aldric 101 1 done", "deposit-helmet");
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return Shows(s, kBankStored, "casco", 1) && !RowWith(s, kBankInventory, "casco");
    }, &r)) << "the helmet deposited is not shown" << aldric.Log();

    PlaceAmount(aldric, log, kBankStored, "monedas", 10, "withdraw Aldric 1 10 done", "withdraw-amount");
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) {
        return Shows(s, kBankInventory, "monedas", 235) && Shows(s, kBankStored, "monedas", 15);
    }, &r)) << "the coins withdrawn are not shown" << aldric.Log();
    aldric.Keep("withdrawn");

    // Closed and opened again, the bank keeps what the server keeps.
    const int closed = log.Count("bank closed Aldric");
    ASSERT_NO_FATAL_FAILURE(ClickButton(aldric, 0, kCloseButton, "the bank's close button"));
    EXPECT_TRUE(log.WaitMore("bank closed Aldric", closed)) << aldric.Log();
    ASSERT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return s.state == kRoomState && s.FindBox("TAQUILLA"); }, &r))
        << "the close button did not end the bank" << aldric.Log();
    ASSERT_NO_FATAL_FAILURE(OpenTheBank(aldric, log, r));
    EXPECT_TRUE(Shows(r, kBankInventory, "monedas", 235) && Shows(r, kBankStored, "monedas", 15) &&
                Shows(r, kBankStored, "casco", 1))
        << "the bank opened again does not show what it keeps" << aldric.Log();
    aldric.Keep("reopened");
    EXPECT_TRUE(aldric.client.running());
}

}  // namespace

// Trading and betting between two players, each on a client of its own on
// a display of its own: one chooses "Trueque" (or "Apuesta") in the HUD's
// trade menu and clicks the other's figure; the market opens on both
// screens; each offers an object and coins through the amount window (the
// bet: coins), both accept, and both inventories and moneys change on both
// screens as the server's account says.

#include "object_windows.h"
#include "road.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

// The market's and the bet's windows: the player's inventory and the offers.
constexpr unsigned long kTradeInventory = 13, kOffers = 14;
// The trade menu's options and the windows' accept button.
constexpr int kMarketOption = 1, kBetOption = 2, kAcceptButton = 0;
// Where the first player walks, away from the start point where the second stands.
constexpr XPoint kApart{350, 230};

// Both players in the room, the first walked apart so that each figure is
// clicked alone.
struct TwoPlayers {
    RoadWorld world;
    RoadPlayer* aldric = nullptr;
    RoadPlayer* brisa = nullptr;

    void Enter(const char* shots) {
        ASSERT_TRUE(world.ok());
        aldric = &world.Enter("Aldric", shots);
        ASSERT_FALSE(testing::Test::HasFailure());
        brisa = &world.Enter("Brisa", shots);
        ASSERT_FALSE(testing::Test::HasFailure());
        const ServerLog log = world.log();
        const int walks = log.Count("room Aldric 10 ok");
        aldric->Click(kApart.x, kApart.y);
        ASSERT_TRUE(log.WaitMore("room Aldric 10 ok", walks)) << "Aldric did not walk" << aldric->Log();
        aldric->PointAt(20, 120);
        // Each sees the other stand still, apart from itself.
        for (auto [self, other] : {std::pair{aldric, brisa}, std::pair{brisa, aldric}}) {
            ScreenBox last;
            ASSERT_TRUE(self->WaitReport([&, other = other](const ScreenReport& r) {
                const ScreenReport::Entity* them = r.FindEntity("player", other->nick());
                const ScreenReport::Entity* me = r.Self();
                const ScreenBox before = last;
                last = them ? them->box : ScreenBox{};
                return them && me && !last.empty() && ClickSpot(r, other->nick()) &&
                       last.x0 == before.x0 && last.y0 == before.y0 && last.x1 == before.x1 && last.y1 == before.y1;
            })) << self->nick() << " does not see " << other->nick() << " standing apart" << self->Log();
        }
    }

    // A point of the other's figure outside the own one (its head first), if any.
    static std::optional<XPoint> ClickSpot(const ScreenReport& r, const std::string& other) {
        const ScreenReport::Entity* them = r.FindEntity("player", other);
        const ScreenReport::Entity* me = r.Self();
        if (!them || !me) return std::nullopt;
        const ScreenBox& b = them->box;
        for (int eighth = 1; eighth < 8; eighth += 2)
            for (int x : {(b.x0 + b.x1) / 2, b.x0 + (b.x1 - b.x0) / 4, b.x1 - (b.x1 - b.x0) / 4}) {
                const int y = b.y0 + (b.y1 - b.y0) * eighth / 8;
                if (!me->box.Holds(x, y)) return XPoint{x, y};
            }
        return std::nullopt;
    }
};

// The HUD's trade menu opened and an option chosen, then a click on the other
// player's figure (its head, above whatever stands before it): the activity
// opens on both screens.
void Invite(RoadPlayer& host, RoadPlayer& guest, const ServerLog& log, int option, const std::string& opened) {
    ScreenReport r;
    const int before = log.Count(opened);
    ASSERT_NO_FATAL_FAILURE(ClickButton(host, kHudBar, kTradeButton, "the HUD bar's trade button"));
    ASSERT_TRUE(host.WaitReport([&](const ScreenReport& s) { return s.FindButton(kTradeMenu, option); }, &r))
        << "the trade menu did not open" << host.Log();
    host.Keep("trade-menu");
    ASSERT_NO_FATAL_FAILURE(ClickButton(host, kTradeMenu, option, "the trade menu's option"));
    ASSERT_TRUE(host.WaitReport([&](const ScreenReport& s) {
        return !s.FindButton(kTradeMenu, option) && TwoPlayers::ClickSpot(s, guest.nick());
    }, &r)) << host.nick() << " does not see " << guest.nick() << host.Log();
    const XPoint spot = *TwoPlayers::ClickSpot(r, guest.nick());
    host.PointAt(spot.x, spot.y);
    // The hover text names what the click will do.
    EXPECT_TRUE(host.WaitReport([](const ScreenReport& s) { return s.hover.has_value(); }, &r))
        << "no hover text over " << guest.nick() << host.Log();
    host.Keep("invite");
    host.Click(spot.x, spot.y);
    const bool open = log.WaitMore(opened, before);
    if (!open) host.Keep("invite-failed");
    ASSERT_TRUE(open) << "the click on " << guest.nick() << " opened nothing" << host.Log()
                      << PlayerLines(log.servers, host.nick());
    for (RoadPlayer* p : {&host, &guest})
        ASSERT_TRUE(p->WaitReport([](const ScreenReport& s) {
            return s.state == kObjectWindowsState && RowWith(s, kTradeInventory, "monedas");
        })) << "the window did not open for " << p->nick() << p->Log();
}

// An offer placed through the amount window; the placer's offers list then
// shows `offers` lines (the answer came: the window takes clicks again).
void Offer(RoadPlayer& p, const ServerLog& log, const std::string& object, long amount, const std::string& said,
           std::size_t offers, const char* shot) {
    PlaceAmount(p, log, kTradeInventory, object, amount, said, shot);
    EXPECT_TRUE(p.WaitReport([&](const ScreenReport& s) { return s.RowsOf(kOffers).size() == offers; }))
        << p.nick() << " does not see " << offers << " offers" << p.Log();
}

// Both accept, the second once the first's acceptance came back.
void BothAccept(RoadPlayer& first, RoadPlayer& second, const ServerLog& log) {
    for (RoadPlayer* p : {&first, &second}) {
        const std::string ok = "ok " + p->nick();
        const int before = log.Count(ok);
        ASSERT_NO_FATAL_FAILURE(ClickButton(*p, 0, kAcceptButton, "the accept button"));
        ASSERT_TRUE(log.WaitMore(ok, before)) << p->nick() << "'s accept was not heard" << p->Log();
    }
}

// Back in the room, the inventory panel shows coins and objects.
void InventoryShows(RoadPlayer& p, long coins, const std::string& object, long amount, const char* shot) {
    SCOPED_TRACE(p.nick());
    ASSERT_TRUE(p.WaitReport([](const ScreenReport& s) { return s.state == kRoomState; }))
        << "the window did not close" << p.Log();
    ASSERT_NO_FATAL_FAILURE(OpenTheInventoryPanel(p));
    ScreenReport r;
    EXPECT_TRUE(p.WaitReport([&](const ScreenReport& s) {
        return Shows(s, kInventoryPanel, "monedas", coins) &&
               (amount ? Shows(s, kInventoryPanel, object, amount) : !RowWith(s, kInventoryPanel, object));
    }, &r)) << p.nick() << " should have " << coins << " coins and " << amount << " of " << object << p.Log();
    p.Keep(shot);
}

TEST(Road, Trade) {
    ROAD_NEEDS_X();
    TwoPlayers two;
    ASSERT_NO_FATAL_FAILURE(two.Enter("trade"));
    RoadPlayer &aldric = *two.aldric, &brisa = *two.brisa;
    const ServerLog log = two.world.log();
    ASSERT_NO_FATAL_FAILURE(Invite(brisa, aldric, log, kMarketOption, "market opened Brisa Aldric"));

    // Each offers an object and coins.
    Offer(aldric, log, "de salud", 0, "offer Aldric 102 1 placed", 1, "offer-potion");
    Offer(aldric, log, "monedas", 30, "offer Aldric 1 30 placed", 2, "offer-coins");
    Offer(brisa, log, "casco", 0, "offer Brisa 101 1 placed", 3, "offer-helmet");
    Offer(brisa, log, "monedas", 20, "offer Brisa 1 20 placed", 4, "offer-coins");
    for (RoadPlayer* p : {&aldric, &brisa}) {
        EXPECT_TRUE(p->WaitReport([](const ScreenReport& s) { return s.RowsOf(kOffers).size() == 4; }))
            << p->nick() << " does not see the four offers" << p->Log();
        p->Keep("offers");
    }
    EXPECT_TRUE(aldric.WaitReport([](const ScreenReport& s) { return Shows(s, kTradeInventory, "monedas", 220); }));
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return Shows(s, kTradeInventory, "monedas", 230); }));

    const int completed = log.Count("market completed 4");
    ASSERT_NO_FATAL_FAILURE(BothAccept(aldric, brisa, log));
    EXPECT_TRUE(log.WaitMore("market completed 4", completed)) << aldric.Log();
    // Each has the other's object and coins.
    InventoryShows(aldric, 240, "casco", 2, "after-trade");
    InventoryShows(brisa, 260, "casco", 0, "after-trade");
    EXPECT_TRUE(brisa.WaitReport([](const ScreenReport& s) { return Shows(s, kInventoryPanel, "de salud", 6); }))
        << brisa.Log();
    EXPECT_TRUE(aldric.client.running() && brisa.client.running());
}

TEST(Road, Bet) {
    ROAD_NEEDS_X();
    TwoPlayers two;
    ASSERT_NO_FATAL_FAILURE(two.Enter("bet"));
    RoadPlayer &aldric = *two.aldric, &brisa = *two.brisa;
    const ServerLog log = two.world.log();
    ASSERT_NO_FATAL_FAILURE(Invite(aldric, brisa, log, kBetOption, "bet opened Aldric Brisa"));

    // Both stake coins; the server rolls (3 for the host, 5 for the guest).
    Offer(aldric, log, "monedas", 10, "offer Aldric 1 10 placed", 1, "stake");
    Offer(brisa, log, "monedas", 10, "offer Brisa 1 10 placed", 2, "stake");
    for (RoadPlayer* p : {&aldric, &brisa})
        EXPECT_TRUE(p->WaitReport([](const ScreenReport& s) { return s.RowsOf(kOffers).size() == 2; }))
            << p->nick() << " does not see both stakes" << p->Log();
    const int won = log.Count("bet won Brisa");
    ASSERT_NO_FATAL_FAILURE(BothAccept(aldric, brisa, log));
    EXPECT_TRUE(log.WaitMore("bet won Brisa", won)) << aldric.Log();
    // The winner takes both stakes.
    InventoryShows(aldric, 240, "de salud", 5, "after-bet");
    InventoryShows(brisa, 260, "de salud", 5, "after-bet");
    EXPECT_TRUE(aldric.client.running() && brisa.client.running());
}

}  // namespace

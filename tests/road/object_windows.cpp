/*
 * Finds rows in the lists of the client's screen report, reads the amounts in them, and works the
 * amount windows and panel buttons with the pointer and keys. The lookups hand back pointers into
 * the report they were given, so that report has to outlive them. The acting helpers send an input
 * and wait for a newer report that shows its effect before going on. Requests are checked by
 * counting the server's log lines from before the click.
 */
#include "object_windows.h"

#include "minigames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// The part may stand anywhere in the row's text, unlike FindRow, which matches from the start, so
// a short part can hit an earlier row than the one meant.
const ScreenReport::Row* RowWith(const ScreenReport& r, unsigned long window, const std::string& part) {
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == window && row.text.find(part) != std::string::npos) return &row;
    return nullptr;
}

long AmountOf(const ScreenReport::Row& row) {
    // The last " x" counts, so a name that holds " x" itself does no harm: "caja x de oro x12"
    // gives 12.
    const std::size_t x = row.text.rfind(" x");
    return x == std::string::npos ? -1 : std::strtol(row.text.c_str() + x + 2, nullptr, 10);
}

bool Shows(const ScreenReport& r, unsigned long window, const std::string& part, long amount) {
    const ScreenReport::Row* row = RowWith(r, window, part);
    return row && AmountOf(*row) == amount;
}

std::string RowsText(const ScreenReport& r, unsigned long window) {
    std::string rows;
    for (const ScreenReport::Row& row : r.rows)
        if (row.window == window)
            rows += "\n  " + std::to_string(row.list) + " " + std::to_string(row.index) + " (" +
                    std::to_string(row.box.x0) + "," + std::to_string(row.box.y0) + ") " + row.text;
    return rows.empty() ? " none" : rows;
}

bool ScrolledListShows(const RoadPlayer& player, unsigned long list, const std::function<bool(const ScreenReport&)>& ok) {
    ScreenReport r = player.Report();
    bool seen = ok(r);
    // The first pass turns the wheel down until `ok` is met, the second turns it up until the list
    // stops changing; both give up after 12 notches.
    for (int up = 0; up < 2; ++up) {
        for (int turn = 0; turn < 12 && !(up == 0 && seen); ++turn) {
            const std::vector<ScreenReport::Row> rows = r.RowsOf(list);
            if (rows.empty()) return seen;
            const std::string before = RowsText(r, list);
            Wheel(player, rows.back().box.Centre(), up == 1);
            // A list that looks the same ten seconds after a notch is taken to be at its end. The
            // wait also refreshes `r`, from which the next turn takes its rows.
            if (!player.WaitReport([&](const ScreenReport& s) { return RowsText(s, list) != before; }, &r,
                                   std::chrono::seconds(10)))
                break;
            seen = seen || ok(r);
        }
    }
    return seen;
}

namespace {

// The amount window open (either of them), with its accept control.
const ScreenReport::Control* AmountAccept(const ScreenReport& r) {
    const ScreenReport::Control* c = r.FindControl(kAmountWindow, kAmountAccept);
    return c ? c : r.FindControl(kMoneyAmountWindow, kAmountAccept);
}

}  // namespace

void PlaceAmount(RoadPlayer& player, const ServerLog& log, unsigned long window, const std::string& object, long amount,
                 const std::string& said, const char* shot, bool escapeFirst) {
    SCOPED_TRACE(shot);
    const int before = log.Count(said);
    ScreenReport r;
    // With `escapeFirst`, round 0 opens the window and closes it by Escape, and round 1 opens it
    // again and keeps it; otherwise round 1 runs alone.
    for (int round = escapeFirst ? 0 : 1; round < 2; ++round) {
        const ScreenReport now = player.Report();  // the row points into it
        const ScreenReport::Row* row = RowWith(now, window, object);
        ASSERT_NE(row, nullptr) << "no row of " << object << " in window " << window << player.Log();
        player.Click(row->box);
        ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return AmountAccept(s) && s.input; }, &r))
            << "the click on " << object << " opened no amount window" << player.Log();
        if (round == 1) break;
        player.Key("Escape");
        EXPECT_TRUE(player.WaitReport([](const ScreenReport& s) { return !AmountAccept(s); }))
            << "Escape left the amount window open" << player.Log();
        EXPECT_EQ(log.Count(said), before) << "the window closed by Escape sent its request";
    }
    if (amount) {
        // One BackSpace more than the length keeps the repeat count valid for an empty field: 3
        // characters take 4 presses, none takes 1.
        player.Key("--repeat " + std::to_string(r.inputLength + 1) + " BackSpace");
        ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return s.input && s.inputLength == 0; }, &r))
            << "BackSpace did not empty the amount" << player.Log();
        const std::string typed = std::to_string(amount);
        player.Type(typed);
        ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.input && s.inputLength == typed.size(); }, &r))
            << "the amount typed is not in the field" << player.Log();
    }
    player.Keep(shot);
    player.Click(AmountAccept(r)->box);
    EXPECT_TRUE(log.WaitMore(said, before)) << "the server heard of no " << said << player.Log();
}

std::string PlayerLines(const StandInServers& servers, const std::string& nick) {
    std::string out = "\ngameserver, " + nick + "'s lines:\n";
    const std::string all = servers.GameOutput();
    for (std::size_t at = 0; at < all.size();) {
        // A last line without a newline ends at the text's size, and the step past it ends the
        // loop.
        const std::size_t end = std::min(all.find('\n', at), all.size());
        const std::string line = all.substr(at, end - at);
        if (line.find(nick) != std::string::npos && line.find("notice ") != 0 && line.find(" 146 ok") == std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

void ClickButton(RoadPlayer& player, int panel, int index, const char* what) {
    ScreenReport r;
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) { return s.FindButton(panel, index); }, &r))
        << what << " is not drawn" << player.Log();
    const ScreenBox box = r.FindButton(panel, index)->box;
    player.PointAt((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    ASSERT_TRUE(player.WaitReport([&](const ScreenReport& s) {
        const ScreenReport::Button* b = s.FindButton(panel, index);
        return b && (b->state == 1 || b->state == 3);
    })) << "the pointer on " << what << " does not light it" << player.Log();
    player.Click(box);
}

void OpenTheInventoryPanel(RoadPlayer& player) {
    ASSERT_TRUE(player.WaitReport([](const ScreenReport& s) { return s.state == kRoomState; }));
    // A failed ASSERT inside ClickButton returns from that function alone, so the failure has to
    // be passed on here to stop this one too.
    ASSERT_NO_FATAL_FAILURE(ClickButton(player, kHudBar, kInventoryButton, "the HUD bar's inventory button"));
    EXPECT_TRUE(player.WaitReport([](const ScreenReport& s) { return !s.RowsOf(kInventoryPanel).empty(); }))
        << "the inventory panel did not open" << player.Log();
}

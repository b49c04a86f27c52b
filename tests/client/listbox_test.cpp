// List boxes: items, the visible lines, scrolling at both ends and empty, the
// thumb, the wheel, text lists and sorting, and the mouse on their scroll bar.
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "listbox_fixture.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

TEST_F(ListBoxTest, APartialLineCountsAsVisible) {
    ListBox* lb = MakeBox(100, 16);
    EXPECT_EQ(lb->visibleLines, 7);
    AddLines(lb, 6);
    lb->firstVisible = lb->items;
    EXPECT_TRUE(ListBoxAtEnd(lb));
    AddLines(lb, 1, 7);
    lb->firstVisible = lb->items;
    EXPECT_FALSE(ListBoxAtEnd(lb));
}

TEST_F(ListBoxTest, TheOldestLineGoesBeyondTheMaximum) {
    ListBox* lb = MakeBox(100, 16, 0, 300);
    AddLines(lb, 301);
    EXPECT_EQ(lb->itemCount, 300u);
    EXPECT_EQ(TextOf(lb->items), "linea 2");
    EXPECT_EQ(TextOf(lb->items->prev), "linea 301");
}

TEST_F(ListBoxTest, ScrollingStopsAtBothEndsAndDoesNothingHarmfulWhenEmpty) {
    ListBox* lb = MakeBox(100, 16);
    ListBoxScrollDown(lb, 3);
    ListBoxScrollUp(lb, 3);
    EXPECT_EQ(lb->firstVisible, nullptr);
    EXPECT_TRUE(Seen(101, 5, 14));  // scrolling up an empty box still reports the scroll, with no item
    EXPECT_EQ(Last(101, 5, 14)->item, nullptr);
    EXPECT_EQ(ListBoxItemUnderMouse(lb), nullptr);
    ListBoxSyncThumb(lb, 1, 0);
    AddLines(lb, 20);
    ASSERT_EQ(lb->firstVisible, lb->items);
    ListBoxScrollUp(lb, 5);
    EXPECT_EQ(lb->firstVisible, lb->items);
    ListBoxScrollDown(lb, 4);
    EXPECT_EQ(Position(lb, lb->firstVisible), 4);
    ListBoxScrollDown(lb, 100);  // stops where the last line is in view
    EXPECT_TRUE(ListBoxAtEnd(lb));
    EXPECT_EQ(Position(lb, lb->firstVisible), 20 - (lb->visibleLines - 1));
    ListBoxScrollUp(lb, 2);
    EXPECT_EQ(Position(lb, lb->firstVisible), 20 - (lb->visibleLines - 1) - 2);
    EXPECT_EQ(TextOf(Last(101, 5, 14)->item), TextOf(lb->firstVisible));
}

TEST_F(ListBoxTest, AnOwnerDrawnBoxScrollsOneLineWhateverIsAsked) {
    ListBox* lb = MakeBox(100, 16, 2);
    for (DWORD key = 1; key <= 20; ++key) ListBoxAddItem(lb, key, 1);
    ListBoxScrollDown(lb, 3);
    EXPECT_EQ(lb->firstVisible->data, 2u);
    ListBoxScrollUp(lb, 3);
    EXPECT_EQ(lb->firstVisible->data, 1u);
    // Owner-drawn items are drawn by their window every frame, never freed by the box.
    Frame();
    EXPECT_EQ(Count(101, 5, 13), lb->visibleLines);
}

TEST_F(ListBoxTest, TheThumbIsNeverShorterThanEightPixelsAndHiddenWhenAllFits) {
    ListBox* lb = MakeBox(100, 16);
    AddLines(lb, 3);
    EXPECT_EQ(lb->thumb.hidden, 1);
    EXPECT_EQ(lb->firstVisible, lb->items);
    AddLines(lb, 500, 4);
    EXPECT_EQ(lb->thumb.hidden, 0);
    EXPECT_EQ(lb->thumb.height, 8);
    ListBox* medium = MakeBox(100, 16, 0, 0, 102);
    AddLines(medium, 12);
    const int track = 100 - (medium->up.height + medium->down.height);
    EXPECT_EQ(medium->thumb.height, static_cast<int>(static_cast<double>(track) * (6 * 16) / (12 * 16)));
    EXPECT_EQ(medium->thumb.y, medium->desc.y + medium->up.height);
}

TEST_F(ListBoxTest, ALineAddedToAListShowingItsEndStaysInView) {
    ListBox* chat = AddListBox(OpenWindow(2, 0, 300, 400, 120), 2, 1, 0, 0, 16, 400, 100);
    for (int i = 1; i <= 30; ++i) WinListPrintf(2, "linea %d", i);
    EXPECT_TRUE(ListBoxAtEnd(chat));
    EXPECT_EQ(TextOf(ListBoxLastVisible(chat)), "#alinea 30");
    // Scrolled up, new lines leave the view where it is.
    ListBoxScrollUp(chat, 5);
    ListBoxItem* shown = chat->firstVisible;
    WinListPrintf(2, "%s", "otra");
    EXPECT_EQ(chat->firstVisible, shown);
    // A window that does not exist, or has no list, takes nothing.
    WinListPrintf(77, "%s", "nadie");
    OpenWindow(78, 0, 0, 10, 10);
    WinListPrintf(78, "%s", "nadie");
}

TEST_F(ListBoxTest, AHeightFromTheNamesThatRunsOffTheScreenGrowsUpwards) {
    WindowRec* win = OpenWindow(101, 100, 300, 250, 10);
    BeginNameList(40);
    for (int i = 0; i < 40; ++i) AddToNameList(("nombre " + std::to_string(i)).c_str(), 0);
    auto* desc = new ListBoxDesc{};
    desc->kind = 1;
    desc->font = 1;
    desc->lineHeight = 16;
    desc->width = 200;
    SortNameList(desc, 0);
    EXPECT_EQ(desc->nameCount, 40);
    ListBox* lb = CreateListBox(win, desc);
    const int firstLine = Fonts[1].lineHeight + 2;
    EXPECT_EQ(win->desc.y, 0);
    EXPECT_EQ(lb->desc.y, 0);
    EXPECT_EQ(lb->desc.height, 300 + firstLine);
    EXPECT_EQ(win->desc.height, 300 + firstLine);
    EXPECT_EQ(lb->itemCount, 40u);
    EXPECT_EQ(TextOf(lb->items), "nombre 0");
}

TEST_F(ListBoxTest, TextsSortIgnoringCase) {
    ListBox* lb = MakeBox(100);
    for (const char* text : {"beta", "Alpha", "gamma", "Ñu", "ñandú", "delta"})
        ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(text)), 0);
    ListBoxSort(lb);
    std::vector<std::string> order;
    for (ListBoxItem* i = lb->items; i; i = i->next) order.push_back(TextOf(i));
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "delta", "gamma", "ñandú", "Ñu"}));
    EXPECT_EQ(ListBoxFindText(lb, "GAMMA"), lb->items->next->next->next);
    // Owner-drawn items take their values in the order of their texts.
    ListBox* keys = MakeBox(100, 16, 2, 0, 102);
    for (DWORD k = 0; k < 3; ++k) ListBoxAddItem(keys, 0, 0);
    auto* pairs = new ValueTextPair[3]{{30, "gamma"}, {10, "Alpha"}, {20, "beta"}};
    ListBoxAssignSortedData(keys, pairs, 3);
    EXPECT_EQ(keys->items->data, 10u);
    EXPECT_EQ(keys->items->next->data, 20u);
    EXPECT_EQ(keys->items->next->next->data, 30u);
}

TEST_F(ListBoxTest, AShortClickOnAnArrowScrollsOneLineAndHoldingRepeats) {
    plat::SetTestClock(10000);
    ListBox* lb = MakeBox(100);
    AddLines(lb, 40);
    Click(lb->down.x + 2, lb->down.y + 2);
    EXPECT_EQ(Position(lb, lb->firstVisible), 1);
    LeftButton(true);
    Frame();
    plat::AdvanceTestClock(200);
    Frame();
    EXPECT_EQ(Position(lb, lb->firstVisible), 1);  // not yet 225 ms
    plat::AdvanceTestClock(30);
    Frame();
    Frame();
    EXPECT_EQ(Position(lb, lb->firstVisible), 3);  // one more line a frame
    LeftButton(false);
    Frame();
    EXPECT_EQ(Position(lb, lb->firstVisible), 4);  // and one on the release over the arrow
    plat::UseRealClock();
}

TEST_F(ListBoxTest, DraggingTheThumbFarFromTheBoxDropsTheDrag) {
    ListBox* lb = MakeBox(200);
    AddLines(lb, 60);
    const int x = lb->thumb.x + 1, y = lb->thumb.y + 2;
    MoveMouse(x, y);
    Frame();
    LeftButton(true);
    Frame();
    MoveMouse(x, y + 40);
    Frame();
    const int moved = Position(lb, lb->firstVisible);
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(Seen(101, 5, 14));
    MoveMouse(lb->desc.x + lb->desc.width + 60, y + 40);  // 60 pixels to the right of the box
    Frame();
    EXPECT_EQ(WinClk.control, nullptr);
    const int thumbY = lb->thumb.y;
    MoveMouse(x, y + 80);  // back over the track: the thumb does not follow the pointer again
    Frame();
    EXPECT_EQ(WinClk.control, nullptr);
    EXPECT_LT(lb->thumb.y, thumbY + 40);
    EXPECT_LE(Position(lb, lb->firstVisible), moved + 1);  // at most the held column's one-line step
    LeftButton(false);
    Frame();
}

TEST_F(ListBoxTest, ItemsTakeClicksAndTheHighlightFollowsThePointer) {
    ListBox* lb = MakeBox(100);
    AddLines(lb, 5);
    const int y = lb->desc.y + 16 + 3;  // the second line
    MoveMouse(lb->desc.x + 20, y);
    Frame();
    EXPECT_TRUE(Seen(101, 5, 4));
    EXPECT_EQ(TextOf(Last(101, 5, 4)->item), "linea 2");
    EXPECT_EQ(Last(101, 5, 4)->y, lb->desc.y + 16);
    LeftButton(true);
    Frame();
    LeftButton(false);
    Frame();
    ASSERT_TRUE(Seen(101, 5, 7));
    EXPECT_EQ(TextOf(Last(101, 5, 7)->item), "linea 2");
    EXPECT_EQ(Last(101, 5, 7)->x, 20);
    EXPECT_EQ(Last(101, 5, 7)->y, 3);
    // While the busy cursor is on, lists take no clicks.
    ClearEvents();
    BusyCursor = 1;
    LeftButton(true);
    Frame();
    LeftButton(false);
    Frame();
    EXPECT_FALSE(Seen(101, 5, 7));
    EXPECT_FALSE(Seen(101, 5, 4));
}

TEST_F(ListBoxTest, TheChatGripResizesTheListWithinItsLimits) {
    WinControl grip = Bitmap(4, 0, 0);
    WindowRec* win = OpenWindow(2, 0, 300, 400, 120, 0, Controls({grip}));
    win->desc.behaviour = kWinClickThrough | kWinGripResizes | kWinRedrawsOnScroll;
    ListBox* lb = AddListBox(win, 2, 1, 0, grip.height + 5, 16, 400, static_cast<WORD>(120 - grip.height - 5));
    const int minimum = Fonts[1].lineHeight + 2;
    MoveMouse(2, 302);
    Frame();
    LeftButton(true);
    Frame();
    for (int y = 302; y <= 470; y += 20) {  // downwards: the list shrinks, never below one line
        MoveMouse(2, y);
        Frame();
        EXPECT_GE(lb->desc.height, minimum);
    }
    for (int y = 470; y >= 0; y -= 20) {  // upwards: it grows, never to 415
        MoveMouse(2, y);
        Frame();
        EXPECT_LT(lb->desc.height, 415);
    }
    EXPECT_EQ(lb->desc.y + lb->desc.height, win->desc.y + win->desc.height);  // the bottom edge stays
    LeftButton(false);
    Frame();
}

}  // namespace

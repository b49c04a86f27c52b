// The item lists: links, counts and the list box lines that show them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ItemLists.h"
#include "item_list_view.h"
#include "window_events.h"

namespace {

// Every invariant of a list: next reaches each entry once and ends with
// null, the head's prev is the last entry, every other prev its predecessor,
// and the count is the number of entries.
template <class Entry>
::testing::AssertionResult WellLinked(const Entry* head, DWORD count) {
    DWORD n = 0;
    const Entry* last = nullptr;
    for (const Entry* e = head; e; e = e->next, ++n) {
        // The bound ends the walk when links form a ring, which would otherwise loop forever. With
        // count 2 it fires on the fourth step (n = 3), so a list with just one entry too many
        // passes here and is caught by the comparison after the loop.
        if (n > count) return ::testing::AssertionFailure() << "more entries than the count " << count;
        // The head is left out because its prev points to the last entry, which is known only once
        // the walk is over.
        if (e != head && e->prev != last) return ::testing::AssertionFailure() << "entry " << n << "'s prev";
        last = e;
    }
    if (n != count) return ::testing::AssertionFailure() << n << " entries, count " << count;
    // For a single entry this means that its prev points to itself. An empty list has no head to
    // check, so count 0 is all it needs.
    if (head && head->prev != last) return ::testing::AssertionFailure() << "the head's prev is not the last entry";
    return ::testing::AssertionSuccess();
}

// Each line's data is the address of a list entry, so the ids are read through the entries
// themselves. The box must not be null and its entries must still be allocated.
std::vector<DWORD> BoxLines(const ListBox* box) {
    std::vector<DWORD> ids;
    for (const ListBoxItem* i = box->items; i; i = i->next) ids.push_back(reinterpret_cast<const InvItem*>(i->data)->id);
    return ids;
}

class ItemListsTest : public WindowSetTest {
protected:
    // Frees both the fixture's own list and the global ones, since some tests fill the inventory
    // or the catalogue instead of list_. Window 70 is there only when a test opened it, hence the
    // check.
    void TearDown() override {
        FreeInvItemList(&list_, &count_);
        FreeGameItemLists();
        if (WindowRec* w = FindWin(70)) CloseWin(w);
        WindowSetTest::TearDown();
    }
    // A list of the ids given, each with count 10 and extra id * 100.
    void Fill(std::initializer_list<WORD> ids) {
        // An extra derived from the id shows which entry a value came from: 4 gives 400, 5 gives
        // 500.
        for (WORD id : ids) NewInvItem(&list_, &count_, id, id * 100u, 10);
    }
    // Adds one line for each entry that list_ holds at this moment, so Fill has to come first. The
    // lines refer to the entries and copy nothing.
    ListBox* Box() {
        WindowRec* win = OpenWindow(70, 0, 0, 200, 200);
        ListBox* box = AddListBox(win, 2, 2, 0, 0, 16, 200, 200);
        for (InvItem* e = list_; e; e = e->next) ListBoxAddItem(box, reinterpret_cast<DWORD_PTR>(e), 0);
        return box;
    }
    InvItem* list_ = nullptr;
    DWORD count_ = 0;
};

TEST_F(ItemListsTest, UnlinkingKeepsTheLinksWhereverTheEntryStands) {
    const struct {
        const char* what;
        std::vector<WORD> before;
        int unlink;  // index of the entry taken away, -1 an entry of another list
        std::vector<WORD> after;
    } cases[] = {
        {"the only entry", {4}, 0, {}},
        {"the last of three", {4, 5, 6}, 2, {4, 5}},
        {"the head of three", {4, 5, 6}, 0, {5, 6}},
        {"the middle of three", {4, 5, 6}, 1, {4, 6}},
        {"the head of two", {4, 5}, 0, {5}},
        {"an entry of another list", {4, 5}, -1, {4, 5}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty list. The last case leaves {4, 5} behind, which the null
        // check after the loop relies on.
        FreeInvItemList(&list_, &count_);
        for (WORD id : c.before) NewInvItem(&list_, &count_, id, 0, 1);
        ASSERT_TRUE(WellLinked(list_, count_)) << c.what;
        InvItem* other = nullptr;
        DWORD otherCount = 0;
        // The foreign entry has id 4, the same as the head of the case's list, so a match by id
        // instead of by address would wrongly take the head away.
        NewInvItem(&other, &otherCount, 4, 0, 1);
        InvItem* entry = other;
        if (c.unlink >= 0) {
            entry = list_;
            // Index 1 in {4, 5, 6} takes one step and stops at 5, index 0 stays at the head.
            for (int i = 0; i < c.unlink; ++i) entry = entry->next;
        }
        UnlinkInvItem(&list_, &count_, entry);
        EXPECT_EQ(Ids(list_), c.after) << c.what;
        EXPECT_TRUE(WellLinked(list_, count_)) << c.what;
        // In the foreign case this shows that the entry's real list kept its count too.
        EXPECT_EQ(otherCount, 1u) << c.what;
        FreeInvItemList(&other, &otherCount);
    }
    UnlinkInvItem(&list_, &count_, nullptr);
    EXPECT_EQ(Ids(list_), (std::vector<WORD>{4, 5}));
    EXPECT_EQ(count_, 2u);
}

TEST_F(ItemListsTest, FindingTakingAndCopyingByIdAndSlot) {
    Fill({4, 5, 6});
    EXPECT_EQ(FindInvItem(list_, 5)->extra, 500u);
    EXPECT_EQ(FindInvItem(list_, 7), nullptr);
    EXPECT_EQ(FindInvItem(nullptr, 5), nullptr);
    const ObjectSlot slot{6, 3, 77};
    // The slot has id 6, the last entry's id, and the head's prev leads straight to that entry.
    EXPECT_EQ(FindInvItemOf(list_, &slot), list_->prev);
    // The cast gives the null a type, so that the call is about a missing slot.
    EXPECT_EQ(FindInvItemOf(list_, static_cast<const ObjectSlot*>(nullptr)), nullptr);
    // A list entry can serve as the key as well, and here it finds itself.
    EXPECT_EQ(FindInvItemOf(list_, list_->next), list_->next);

    EXPECT_TRUE(TakeInvItem(&list_, &count_, 5));
    // The first call removed the only entry with id 5, so a second one has nothing to take and
    // must say so.
    EXPECT_FALSE(TakeInvItem(&list_, &count_, 5));
    EXPECT_TRUE(TakeInvItemOf(&list_, &count_, &slot));
    EXPECT_FALSE(TakeInvItemOf(&list_, &count_, nullptr));
    EXPECT_EQ(Lines(list_), (std::vector<ItemLine>{{4, 10, 400}}));

    // A copy takes the slot's three fields; a missing slot adds nothing.
    EXPECT_EQ(AddInvItemCopy(&list_, &count_, nullptr), nullptr);
    InvItem* copy = AddInvItemCopy(&list_, &count_, &slot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Lines(list_), (std::vector<ItemLine>{{4, 10, 400}, {6, 3, 77}}));
    EXPECT_TRUE(WellLinked(list_, count_));

    FreeInvItemList(&list_, &count_);
    EXPECT_EQ(list_, nullptr);
    count_ = 5;  // an empty list's count is set to 0 as well
    FreeInvItemList(&list_, &count_);
    EXPECT_EQ(count_, 0u);
}

// The steps run on one list and one box, each starting from the result of the step before: entry 5
// goes from 10 to 6 by taking 4, and taking 50 then removes it.
TEST_F(ItemListsTest, AddingAndRemovingAmountsKeepTheBoxLinesInStep) {
    const struct {
        const char* what;
        bool add;
        WORD id;
        DWORD amount;
        std::vector<ItemLine> list;
        std::vector<DWORD> lines;
    } steps[] = {
        {"more of a held id: count up, extra and place kept", true, 4, 5, {{4, 15, 400}, {5, 10, 500}}, {4, 5}},
        {"a new id goes last, in the list and the box", true, 9, 2, {{4, 15, 400}, {5, 10, 500}, {9, 2, 1}}, {4, 5, 9}},
        {"taking part of an entry keeps its line", false, 5, 4, {{4, 15, 400}, {5, 6, 500}, {9, 2, 1}}, {4, 5, 9}},
        {"taking more than held removes entry and line", false, 5, 50, {{4, 15, 400}, {9, 2, 1}}, {4, 9}},
        {"a count near the top saturates", true, 4, 0xFFFFFFF0u, {{4, 0xFFFFFFFFu, 400}, {9, 2, 1}}, {4, 9}},
        {"taking the whole count", false, 9, 2, {{4, 0xFFFFFFFFu, 400}}, {4}},
    };
    Fill({4, 5});
    ListBox* box = Box();
    for (const auto& s : steps) {
        // Each addition passes extra 1, but only the new id 9 ends up with it. Entry 4 was there
        // already and keeps its 400.
        if (s.add) AddInvItemCount(&list_, &count_, box, s.id, 1, s.amount);
        else RemoveInvItemCount(&list_, &count_, box, FindInvItem(list_, s.id), s.amount);
        EXPECT_EQ(Lines(list_), s.list) << s.what;
        EXPECT_EQ(BoxLines(box), s.lines) << s.what;
        EXPECT_TRUE(WellLinked(list_, count_)) << s.what;
    }
}

TEST_F(ItemListsTest, EmptyEntriesNullsAndForeignEntriesAreHandledSafely) {
    // A money line made with 0 units goes with a removal of 0.
    NewInvItem(&list_, &count_, 1, 0, 0);
    Fill({4});
    // list_ is the entry with id 1 here, as it was added before 4. Its count of 0 is fully taken
    // by an amount of 0, so the entry goes.
    RemoveInvItemCount(&list_, &count_, nullptr, list_, 0);
    EXPECT_EQ(Ids(list_), std::vector<WORD>{4});
    // Null entries, empty lists and entries of another list change nothing.
    RemoveInvItemCount(&list_, &count_, nullptr, nullptr, 3);
    InvItem* empty = nullptr;
    DWORD none = 0;
    // The entry belongs to list_, not to the empty list named in the call, so it must still have
    // its 10 units in the check below.
    RemoveInvItemCount(&empty, &none, nullptr, list_, 3);
    InvItem* other = nullptr;
    DWORD otherCount = 0;
    NewInvItem(&other, &otherCount, 4, 0, 1);
    // The amount equals the foreign entry's whole count and its id matches the 4 in list_, yet
    // neither list may change.
    RemoveInvItemCount(&list_, &count_, nullptr, other, 1);
    EXPECT_EQ(Lines(list_), (std::vector<ItemLine>{{4, 10, 400}}));
    EXPECT_EQ(otherCount, 1u);
    FreeInvItemList(&other, &otherCount);
    // A box without a line for the entry gets no line.
    WindowRec* win = OpenWindow(70, 0, 0, 200, 200);
    ListBox* box = AddListBox(win, 2, 2, 0, 0, 16, 200, 200);
    // The entry's count goes from 10 to 11, while the box, opened after the entry was made and
    // never filled, stays empty.
    AddInvItemCount(&list_, &count_, box, 4, 0, 1);
    EXPECT_EQ(box->itemCount, 0u);
    EXPECT_EQ(FindInvItem(list_, 4)->count, 11u);
}

TEST_F(ItemListsTest, OffersAndTheCatalogue) {
    OfferEntry* offers = nullptr;
    DWORD offerCount = 0;
    EXPECT_EQ(AddOfferFromPacket(&offers, &offerCount, nullptr), nullptr);
    const OfferRecord record{0x0A000001, 0x0A000002, 7, 3, 99};
    OfferEntry* o = AddOfferFromPacket(&offers, &offerCount, &record);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->playerA, 0x0A000001u);
    EXPECT_EQ(o->playerB, 0x0A000002u);
    EXPECT_EQ(o->id, 7);
    EXPECT_EQ(o->count, 3u);
    EXPECT_EQ(o->extra, 99u);
    EXPECT_EQ(o->tag, 0);
    // A second offer gives the link check two entries to follow.
    AddOfferEntry(&offers, &offerCount, 1, 0, 50, 0x0A000002, 0);
    EXPECT_TRUE(WellLinked(offers, offerCount));
    FreeOfferList(&offers, &offerCount);
    EXPECT_EQ(offers, nullptr);
    EXPECT_EQ(offerCount, 0u);

    // The catalogue's entries carry the type's base price; id 0 and ids
    // outside the object types add nothing.
    ObjectInfoCount = 8;
    // The braces zero the whole table, so type 6 has base price 0 and only type 5 gets a price.
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    ObjectInfo[5].basePrice = 120;
    // With 8 types the valid ids are 1 to 7: 0 is refused, 8 is the first one past the end, and 5
    // and 6 are added in that order.
    for (WORD id : {WORD(5), WORD(0), WORD(8), WORD(0xFFFF), WORD(6)})
        NewCatalogItem(&CatalogItems, &CatalogItemCount, id);
    EXPECT_EQ(Lines(CatalogItems), (std::vector<ItemLine>{{5, 1, 120}, {6, 1, 0}}));
    EXPECT_TRUE(WellLinked(CatalogItems, CatalogItemCount));
    delete[] ObjectInfo;
    // The table is global, so the pointer and the count are reset together and nothing can index
    // the freed array.
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
    // Id 5 was accepted before, but with no types loaded it is out of range and the count stays 2.
    NewCatalogItem(&CatalogItems, &CatalogItemCount, 5);
    EXPECT_EQ(CatalogItemCount, 2u);
    FreeCatalogList(&CatalogItems, &CatalogItemCount);
    EXPECT_EQ(CatalogItems, nullptr);
    EXPECT_EQ(CatalogItemCount, 0u);
}

// Both ends of a range belong to it: 3..3 finds id 3. The range 4..39 fits exactly between the
// held ids 3 and 40, and 41 starts just above the higher one.
TEST_F(ItemListsTest, TheConsoleAsksWhetherTheInventoryHoldsAnIdInARange) {
    for (WORD id : {WORD(3), WORD(40)}) AddInv(id, 1, 0);
    const struct {
        WORD lo, hi;
        bool held;
    } cases[] = {{1, 2, false}, {3, 3, true}, {4, 39, false}, {30, 50, true}, {41, 0xFFFF, false}};
    for (const auto& c : cases) EXPECT_EQ(HasInventoryObject(c.lo, c.hi), c.held) << c.lo << ".." << c.hi;
}

}  // namespace

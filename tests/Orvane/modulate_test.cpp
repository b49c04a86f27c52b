/*
 * Tests a doubly linked list of named steps that Run calls from head to tail. The step functions
 * add their letter to one shared string, so after a run it shows which steps ran and in what
 * order. The edit cases all work on one list, each starting from what the one before left, so
 * their order matters.
 */
#include "Orvane/Modulate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Calls;
void A() { Calls += "A"; }
void B() { Calls += "B"; }
void C() { Calls += "C"; }
void D() { Calls += "D"; }

std::vector<std::string> Names(const MODLIST& list) {
    std::vector<std::string> out;
    for (ModStep* s = list.head; s; s = s->next) out.push_back(s->name);
    return out;
}

// Walks the list backwards too, so broken previous links show.
std::vector<std::string> NamesBackwards(const MODLIST& list) {
    std::vector<std::string> out;
    // Inserting at the front undoes the backward walk, so the result can be compared with the same
    // expected names.
    for (ModStep* s = list.tail; s; s = s->prev) out.insert(out.begin(), s->name);
    return out;
}

}  // namespace

TEST(Modlist, GroupIds) {
    MODLIST list;
    // Ids count up from 0 and Add stamps each step with the current one, so the two steps get 0
    // and 1.
    list.NewId();
    ModStep* first = list.Add("Init Render", A);
    list.NewId();
    ModStep* second = list.Add("Flip Screen", B);
    EXPECT_EQ(first->group, 0);
    EXPECT_EQ(second->group, 1);
    list.SetCurrentId(5);  // not yet handed out: no change
    EXPECT_EQ(list.currentId, 1);
    list.SetCurrentId(0);
    EXPECT_EQ(list.Add("Clear Screen", C)->group, 0);
}

// Inserting and removing at every place keeps both link directions, the
// count and the run order right.
TEST(Modlist, EditAndRun) {
    MODLIST list;
    list.Add("B", B);
    struct Case {
        const char* what;
        void (*edit)(MODLIST&);
        std::vector<std::string> names;
        std::string calls;
    };
    // A step with a null function, or with flags set to 0, stays in the list and in the count, but
    // Run passes over it. B stays disabled from its row on, so the last rows list B and D yet only
    // D runs.
    const Case cases[] = {
        {"insert at 0", [](MODLIST& l) { l.InsertAt("A", A, 0); }, {"A", "B"}, "AB"},
        {"insert at count", [](MODLIST& l) { l.InsertAt("D", D, l.count); }, {"A", "B", "D"}, "ABD"},
        {"insert before", [](MODLIST& l) { l.InsertBefore("C", C, "D"); }, {"A", "B", "C", "D"}, "ABCD"},
        {"insert past count", [](MODLIST& l) { EXPECT_EQ(l.InsertAt("X", A, 9), nullptr); }, {"A", "B", "C", "D"}, "ABCD"},
        {"insert before absent", [](MODLIST& l) { EXPECT_EQ(l.InsertBefore("X", A, "Q"), nullptr); }, {"A", "B", "C", "D"}, "ABCD"},
        {"null function", [](MODLIST& l) { l.Add("Render Bitmaps", nullptr); }, {"A", "B", "C", "D", "Render Bitmaps"}, "ABCD"},
        {"disabled", [](MODLIST& l) { l.FindStep("B")->flags = 0; }, {"A", "B", "C", "D", "Render Bitmaps"}, "ACD"},
        {"remove tail", [](MODLIST& l) { EXPECT_EQ(l.Remove(l.tail), 1); }, {"A", "B", "C", "D"}, "ACD"},
        {"remove head", [](MODLIST& l) { EXPECT_EQ(l.Remove(l.head), 1); }, {"B", "C", "D"}, "CD"},
        {"remove middle", [](MODLIST& l) { EXPECT_EQ(l.Remove(l.StepAt(1)), 1); }, {"B", "D"}, "D"},
        {"remove foreign", [](MODLIST& l) { ModStep other{}; EXPECT_EQ(l.Remove(&other), 0); }, {"B", "D"}, "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(list);
        EXPECT_EQ(Names(list), c.names);
        EXPECT_EQ(NamesBackwards(list), c.names);
        EXPECT_EQ(list.count, static_cast<int>(c.names.size()));
        // The string is shared by all runs, so it is emptied before each one.
        Calls.clear();
        list.Run();
        EXPECT_EQ(Calls, c.calls);
    }
    EXPECT_EQ(list.IndexOfName("D"), 1);
    EXPECT_EQ(list.IndexOfName("Q"), -1);
    // Only B and D are left, so index 2 is one past the end.
    EXPECT_EQ(list.StepAt(2), nullptr);
    list.Clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

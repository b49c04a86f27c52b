#pragma once
// The list-box tests' fixture: a window with one list box, and its lines.

#include <string>

#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "window_events.h"

class ListBoxTest : public WindowSetTest {
protected:
    // A window at 100, 50 with one list box of kind 1 and the given type at 10, 10.
    ListBox* MakeBox(WORD height, WORD lineHeight = 16, BYTE type = 0, WORD maxItems = 0, DWORD id = 101) {
        return AddListBox(OpenWindow(id, 100, 50, 300, 400), 1, type, 10, 10, lineHeight, 200, height, maxItems);
    }
    void AddLines(ListBox* lb, int n, int from = 1) {
        for (int i = from; i < from + n; ++i)
            ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(("linea " + std::to_string(i)).c_str())), 1);
    }
    static std::string TextOf(const ListBoxItem* item) {
        return item ? reinterpret_cast<const char*>(item->data) : "(none)";
    }
    static int Position(const ListBox* lb, const ListBoxItem* item) {
        int n = 0;
        for (const ListBoxItem* i = lb->items; i && i != item; i = i->next) ++n;
        return n;
    }
};

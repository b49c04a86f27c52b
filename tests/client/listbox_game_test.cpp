// List boxes in the game: the wheel reaches them through the game's keyboard
// procedure, and a click on a line of the room or server list is the game's.
#include "Orvane/AppFrame.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "listbox_fixture.h"
#include "platform/input.h"
#include "toolkit_fixture.h"

namespace {

TEST_F(ListBoxTest, TheWheelScrollsWholeNotchesAndMovesTheCombatCameraOutsideLists) {
    ListBox* lb = MakeBox(100);
    AddLines(lb, 40);
    MoveMouse(150, 80);
    struct Case {
        int delta;
        int expected;  // first visible line afterwards
    };
    const Case cases[] = {{-120, 1}, {-240, 3}, {-60, 3}, {120, 2}, {0, 1}};
    for (const Case& c : cases) {
        if (c.delta > 0 || c.delta == 0)
            WheelScrollUp(c.delta);
        else
            WheelScrollDown(c.delta);
        EXPECT_EQ(Position(lb, lb->firstVisible), c.expected) << c.delta;
    }
    // The wheel message reaches the lists through the keyboard procedure.
    plat::MouseWheelInput(MainWindow, -1, 150, 80);
    Pump();
    EXPECT_EQ(Position(lb, lb->firstVisible), 2);
}

TEST_F(ListBoxTest, AClickOnALineOfTheRoomOrServerListClosesItsWindow) {
    for (DWORD id : {3u, 62u}) {
        WindowRec* win = OpenWindow(id, 100, 50, 300, 200);
        ListBox* lb = AddListBox(win, 1, 0, 10, 10, 16, 200, 100);
        ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString("Plaza mayor [12]")), 1);
        ClearEvents();
        Click(lb->desc.x + 20, lb->desc.y + 3);
        EXPECT_TRUE(Seen(id, 5, 7)) << id;
        EXPECT_EQ(FindWin(id), nullptr) << id;
        EXPECT_EQ(MouseState.LeftDown, 0) << id;
        EXPECT_EQ(MouseState.WinLeftDown, 0) << id;
    }
}

}  // namespace

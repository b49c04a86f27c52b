// The text windows: news, text file, server text, licence, book and the
// server list, on the headless screen; and the two readers behind them (file
// lines and the books file).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/TextWindows.h"
#include "client/frontend/Menu.h"
#include "client/toolkit/WinBitmaps.h"
#include "pcx_writer.h"
#include "window_events.h"

namespace {

using Lines = std::vector<std::string>;

// The list's items with the colour the wrap carries over from the line before dropped.
Lines ItemsOf(DWORD window) {
    // Gives an empty vector for a missing window as well as for an empty list, so the tests that
    // expect no lines check FindWin first.
    Lines lines;
    WindowRec* win = FindWin(window);
    for (ListBoxItem* item = win && win->listBoxes ? win->listBoxes->items : nullptr; item; item = item->next) {
        std::string line = reinterpret_cast<const char*>(item->data);
        // rfind with position 0 tests just the start of the line, so a "#a" further inside stays
        // in the result.
        lines.push_back(line.rfind("#a", 0) == 0 ? line.substr(2) : line);
    }
    return lines;
}

// Drops a leading "#a" as ItemsOf does, so that the two can be compared with the same expected
// text. No window, no list and no visible line all give an empty string.
std::string FirstVisible(DWORD window) {
    WindowRec* win = FindWin(window);
    ListBox* lb = win ? win->listBoxes : nullptr;
    const std::string line = lb && lb->firstVisible ? reinterpret_cast<const char*>(lb->firstVisible->data) : "";
    return line.rfind("#a", 0) == 0 ? line.substr(2) : line;
}

TEST(TextWinLines, FileTextsSplitIntoBoundedPlainLines) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max;
        Lines lines;
        // Expected to be set when a line had to be split, not when it fills the limit exactly.
        bool overlong;
    };
    // With a limit of 4, the ten letters come out as 4, 4 and 2. A line break at the very end of
    // the text adds no further line.
    const Case cases[] = {
        {"empty", "", 10, {}, false},
        {"crlf and lf", "uno\r\ndos\ntres", 10, {"uno", "dos", "tres"}, false},
        {"blank lines become a blank", "a\n\n\r\nb\n", 10, {"a", " ", " ", "b"}, false},
        {"long line in pieces", "abcdefghij", 4, {"abcd", "efgh", "ij"}, true},
        {"exactly the limit", "abcd\nef", 4, {"abcd", "ef"}, false},
        {"a NUL ends the line", std::string("ab\0cd\nef", 8), 10, {"ab", "ef"}, false},
        {"format text kept", "%d %s %n\n", 10, {"%d %s %n"}, false},
        {"lone CR kept inside", "a\rb\n", 10, {"a\rb"}, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a flag raised by the long line can't carry over to those after
        // it.
        bool overlong = false;
        EXPECT_EQ(SplitTextWinLines(c.text.data(), c.text.size(), c.max, &overlong), c.lines) << c.name;
        EXPECT_EQ(overlong, c.overlong) << c.name;
    }
}

TEST(TextWinBooks, BooksAreFoundInFileOrderAndBoundedAtTheEnd) {
    const std::vector<Lines> books = {{"cero"}, {"", "uno b"}, {"dos", "", "fin"}};
    const std::vector<std::uint8_t> file = EncodeBooks(books);
    struct Case {
        unsigned book;
        BookRead result;
        Lines lines;
    };
    // Books are numbered from 0, so with three books the number 3 is the first one past the end.
    const Case cases[] = {
        {0, BookRead::Ok, {"cero"}},
        {1, BookRead::Ok, {" ", "uno b"}},  // a first line of count 0 is a blank
        {2, BookRead::Ok, {"dos", " ", "fin"}},
        {3, BookRead::PastEnd, {}},         // as many books as the file holds
        {60000, BookRead::PastEnd, {}},
    };
    for (const Case& c : cases) {
        Lines lines;
        EXPECT_EQ(ReadBookLines(file.data(), file.size(), c.book, lines), c.result) << c.book;
        // The lines are compared after a successful read only; for PastEnd this test makes no
        // demand on them.
        if (c.result == BookRead::Ok) {
            EXPECT_EQ(lines, c.lines) << c.book;
        }
    }
}

// A cut has two outcomes. In a book that must be skipped it means that the wanted one can't be
// reached, so PastEnd; in the wanted book itself the read succeeds with the lines that are
// complete.
TEST(TextWinBooks, BrokenBooksFilesAreReadNoFurtherThanTheirBytes) {
    std::vector<std::uint8_t> file = EncodeBooks({{"a"}, {"hola", "mundo"}});
    struct Case {
        const char* name;
        std::size_t keep;  // bytes of the file kept
        unsigned book;
        BookRead result;
        Lines lines;
    };
    // Six bytes, as the count, each character and the end mark take two bytes apiece.
    const std::size_t firstBook = 2 + 2 + 2;  // count, one unit, end
    // Keeping 3 bytes cuts the only character of book 0 in half, and keeping 4 loses its end mark.
    // Taking 4 off the end loses the last end mark and the final letter of "mundo", so that whole
    // line is dropped.
    const Case cases[] = {
        {"skipped book cut", 3, 1, BookRead::PastEnd, {}},
        {"skipped book without its end", 4, 1, BookRead::PastEnd, {}},
        {"wanted book without its end", file.size() - 2, 1, BookRead::Ok, {"hola", "mundo"}},
        {"wanted line cut short is dropped", file.size() - 4, 1, BookRead::Ok, {"hola"}},
        {"odd byte at the end", firstBook + 1, 1, BookRead::Ok, {}},
    };
    for (const Case& c : cases) {
        Lines lines;
        EXPECT_EQ(ReadBookLines(file.data(), c.keep, c.book, lines), c.result) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    // A count larger than the file is cut short, and a line over 2047 characters is cut.
    const std::vector<std::uint8_t> big = EncodeBooks({{std::string(3000, 'x')}});
    Lines lines;
    ASSERT_EQ(ReadBookLines(big.data(), big.size(), 0, lines), BookRead::Ok);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(kTextWinLineMax, 'x'));
    // The count reads as 65534, low byte first, with a single character behind it.
    const std::uint8_t huge[] = {0xFE, 0xFF, 'a', 0};
    EXPECT_EQ(ReadBookLines(huge, sizeof huge, 0, lines), BookRead::Ok);
    // The vector still held the long line from the read above, so this also shows that a read
    // starts by emptying it.
    EXPECT_TRUE(lines.empty());
}

class TextWindowsTest : public WindowSetTest {
protected:
    void TearDown() override {
        // The servers added by a test are kept in a global list, which would otherwise show up in
        // the next test's window.
        FreeServerList();
        WindowSetTest::TearDown();
    }
    void WriteBook(const std::vector<Lines>& books) {
        const std::vector<std::uint8_t> bytes = EncodeBooks(books);
        // The file name is put together from LanguageCode, so the book is found whatever language
        // the test runs in.
        Write(std::string("DATA/CONFIG/LANGUAGES/") + LanguageCode + "_Books.Dat",
              std::string(bytes.begin(), bytes.end()));
        // The picture is 300 pixels wide, the same width that the book test expects of its window.
        Write("data/nuevo/libro.pcx", WritePcx24(300, 200, std::vector<std::uint32_t>(300 * 200, 0x806040)));
    }
};

TEST_F(TextWindowsTest, FileWindowsShowTheirLinesAsPlainText) {
    struct Case {
        const char* name;
        DWORD window;
        const char* file;
        std::string text;
        Lines lines;
        std::string first;  // the first visible line
    };
    // The percent signs are there to show that a file's text is never used as a format: they must
    // come out unchanged. The news file's first line, "7", must not be shown.
    const Case cases[] = {
        {"news skips its first line", 41, "news.txt", "7\r\nHola %s\r\n\r\nAdios", {"Hola %s", " ", "Adios"}, "Hola %s"},
        {"news of one line is empty", 41, "news.txt", "7\r\n", {}, ""},
        {"licence", 43, "licencia.txt", "Uso %d\n\nFin", {"Uso %d", " ", "Fin"}, "Uso %d"},
        {"text file", 44, "notas.txt", "uno\ndos", {"uno", "dos"}, "uno"},
    };
    for (const Case& c : cases) {
        Write(c.file, c.text);
        // The window number picks the function to call; the news and the licence have fixed file
        // names, and only the text file window is given one.
        if (c.window == 41) OpenNewsWin();
        else if (c.window == 43) BuildLicenceTextWin();
        else OpenTextFileWin(c.file);
        ASSERT_NE(FindWin(c.window), nullptr) << c.name;
        EXPECT_EQ(ItemsOf(c.window), c.lines) << c.name;
        EXPECT_EQ(FirstVisible(c.window), c.first) << c.name;
        // Closed before the next round, since two cases use window 41 and the second expects it
        // empty.
        CloseWin(FindWin(c.window));
    }
}

TEST_F(TextWindowsTest, WindowsAreCentredFramedAndCarryTheirButtons) {
    Write("news.txt", "1\nx");
    Write("licencia.txt", "x");
    OpenNewsWin();
    BuildLicenceTextWin();
    // Without a file name the window still opens, which is enough here, as sizes and buttons are
    // checked and not lines.
    OpenTextFileWin(nullptr);
    OpenServerTextWin("aviso");
    // The frame's sizes come from the bitmaps loaded, so the expected sizes are those inside the
    // frame plus these two sums.
    const int sides = WinFrameSet[3]->width + WinFrameSet[5]->width;
    const int ends = WinFrameSet[1]->height + WinFrameSet[8]->height;
    struct Case {
        DWORD id;
        int listWidth, height;
        std::vector<std::pair<int, std::string>> buttons;
        BYTE layer;
    };
    // The licence differs from the others: it has two buttons, 7 and 8, and lies on layer 0
    // instead of 3.
    const Case cases[] = {
        {41, 600, 350 + 50, {{7, GetText(111)}}, 3},
        {44, 350, 300 + 50, {{7, GetText(111)}}, 3},
        {46, 300, 200, {{7, GetText(111)}}, 3},
        {43, 339, 430, {{7, GetText(112)}, {8, GetText(113)}}, 0},
    };
    for (const Case& c : cases) {
        WindowRec* win = FindWin(c.id);
        ASSERT_NE(win, nullptr) << c.id;
        EXPECT_EQ(win->desc.width, c.listWidth + sides) << c.id;
        EXPECT_EQ(win->desc.height, c.height + ends) << c.id;
        EXPECT_EQ(win->desc.x, (640 - win->desc.width) / 2) << c.id;
        EXPECT_EQ(win->desc.y, (480 - win->desc.height) / 2) << c.id;
        EXPECT_EQ(win->desc.layer, c.layer) << c.id;
        ASSERT_NE(win->listBoxes, nullptr) << c.id;
        EXPECT_EQ(win->listBoxes->desc.width, c.listWidth) << c.id;
        std::vector<std::pair<int, std::string>> buttons;
        for (int i = 0; i < win->controlCount; ++i)
            if (win->controls[i].text) buttons.emplace_back(win->controls[i].type, win->controls[i].text);
        EXPECT_EQ(buttons, c.buttons) << c.id;
    }
}

TEST_F(TextWindowsTest, MissingFilesOpenNoWindowOrAnEmptyOne) {
    OpenNewsWin();
    BuildLicenceTextWin();
    EXPECT_EQ(FindWin(41), nullptr);
    EXPECT_EQ(FindWin(43), nullptr);
    // Unlike the news and the licence, a text file window opens even if its file doesn't exist,
    // with an empty list.
    OpenTextFileWin("no-existe.txt");
    ASSERT_NE(FindWin(44), nullptr);
    EXPECT_TRUE(ItemsOf(44).empty());
}

// The start opens the licence; accepting closes it, declining also sets the
// decline flag and the menu's leave flag, and ends the game.
TEST_F(TextWindowsTest, TheLicenceIsAcceptedOrDeclinedByItsButtons) {
    Write("licencia.txt", "Condiciones\n");
    const struct {
        int control;
        BYTE declined;
        GameStatus status;
    } cases[] = {{7, 0, MENU}, {8, 1, SALIR_DE_JUEGO}};
    for (const auto& c : cases) {
        // Put back before each round, so the values checked afterwards come from this round's
        // click.
        LicenceDeclined = 0;
        MenuDone = 0;
        game_status = MENU;
        OpenLicenceTextWin();
        WindowRec* win = FindWin(43);
        ASSERT_NE(win, nullptr) << c.control;
        const WinControl* button = nullptr;
        // The button is found by its type and clicked in its middle, so the test doesn't depend on
        // where the window places it.
        for (int i = 0; i < win->controlCount; ++i)
            if (win->controls[i].type == c.control) button = &win->controls[i];
        ASSERT_NE(button, nullptr) << c.control;
        Click(button->x + button->width / 2, button->y + button->height / 2);
        // The click takes effect when the frame is run, so the window is looked for after it.
        Frame();
        EXPECT_EQ(FindWin(43), nullptr) << c.control;
        EXPECT_EQ(LicenceDeclined, c.declined) << c.control;
        EXPECT_EQ(MenuDone, c.declined) << c.control;
        EXPECT_EQ(game_status, c.status) << c.control;
    }
    // The declined round leaves the flags set and the game ending, and these globals outlive the
    // test.
    LicenceDeclined = 0;
    MenuDone = 0;
    game_status = MENU;
}

TEST_F(TextWindowsTest, ATextFileShowsItsLastLinesAndTheNotesToggle) {
    std::string text;
    // 200 lines are more than the list can show at once, otherwise it would be at its end and at
    // its first line at the same time.
    for (int i = 1; i <= 200; ++i) text += "linea " + std::to_string(i) + "\r\n";
    // Text 756 is the file name that ToggleNotesWin opens, so the file has to be written under it.
    Write(GetText(756), text);
    ToggleNotesWin();
    ASSERT_NE(FindWin(44), nullptr);
    EXPECT_EQ(ItemsOf(44).size(), 200u);
    ListBox* lb = FindWin(44)->listBoxes;
    EXPECT_TRUE(ListBoxAtEnd(lb));
    EXPECT_NE(FirstVisible(44), "linea 1");
    // The same call closes the window when it is already open.
    ToggleNotesWin();
    EXPECT_EQ(FindWin(44), nullptr);
}

TEST_F(TextWindowsTest, LongFileLinesAreWrappedAsFarAsTheListHoldsAndManyLinesAllShown) {
    // The "0" is there to be skipped as the first line of the news; without it the long line would
    // be skipped instead.
    std::string text = "0\n" + std::string(5000, 'w') + "\n";
    for (int i = 0; i < 500; ++i) text += "l\n";
    Write("news.txt", text);
    OpenNewsWin();
    const Lines items = ItemsOf(41);
    std::size_t ws = 0;
    for (const std::string& line : items) ws += static_cast<std::size_t>(std::count(line.begin(), line.end(), 'w'));
    // The list's wrap holds a bounded number of lines per piece: the long line
    // is shown as far as that goes, never read past, and what follows is whole.
    EXPECT_GT(ws, 2 * kTextWinLineMax / 2);
    EXPECT_LE(ws, 5000u);
    // Counts the items that are exactly "l", so none of the short lines may be lost or joined to
    // the end of the long one.
    EXPECT_EQ(std::count(items.begin(), items.end(), "l"), 500);
}

TEST_F(TextWindowsTest, ALicenceLineOverTheBufferEndsTheGame) {
    // 2047 characters are the most a line may have, which leaves room for the closing NUL in 2048
    // bytes; one more ends the game.
    Write("licencia.txt", "ok\n" + std::string(2047, 'a') + "\n");
    BuildLicenceTextWin();
    EXPECT_EQ(ItemsOf(43).size() > 0, true);
    CloseWin(FindWin(43));
    Write("licencia.txt", "ok\n" + std::string(2048, 'a') + "\n");
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 doesn't end the test
    // program itself.
    EXPECT_EXIT(BuildLicenceTextWin(), ::testing::ExitedWithCode(1), "ABORT!.*TextBuffer overflowed");
}

TEST_F(TextWindowsTest, ServerTextsReplaceEachOther) {
    OpenServerTextWin("primero");
    OpenServerTextWin("100% %s segundo");
    int count = 0;
    // Counts all windows with this id, as FindWin alone wouldn't show that the first text's window
    // is still there.
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 46;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ItemsOf(46), Lines{"100% %s segundo"});
    std::string longText(3000, 'z');  // longer than the print buffer: cut, never read past
    OpenServerTextWin(longText.c_str());
    std::size_t zs = 0;
    for (const std::string& line : ItemsOf(46)) zs += static_cast<std::size_t>(std::count(line.begin(), line.end(), 'z'));
    EXPECT_GT(zs, 0u);
    EXPECT_LE(zs, 2047u);
}

TEST_F(TextWindowsTest, BooksShowTheirLinesAndBadNumbersEndTheGame) {
    // Book 1 stands between two others, so a wrong count while skipping or a read beyond its end
    // would bring in "nunca" or "otro".
    WriteBook({{"nunca"}, {"", "Capitulo %d"}, {"otro"}});
    OpenBookWin(1);
    WindowRec* win = FindWin(61);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->desc.width, 300);
    EXPECT_EQ(win->desc.layer, 3);
    ASSERT_NE(win->listBoxes, nullptr);
    EXPECT_EQ(win->listBoxes->desc.width, 280);
    EXPECT_EQ(ItemsOf(61), (Lines{" ", "Capitulo %d"}));
    CloseWin(win);
    // The books are numbered 0 to 2, so 3 is the first number that doesn't exist.
    EXPECT_EXIT(OpenBookWin(3), ::testing::ExitedWithCode(1), "ABORT!.*BookTextID overflows");
    // With the file gone, even a valid book number ends the game, and the message names the file.
    std::filesystem::remove(video_->folder().game() / (std::string("DATA/CONFIG/LANGUAGES/") + LanguageCode + "_Books.Dat"));
    EXPECT_EXIT(OpenBookWin(1), ::testing::ExitedWithCode(1), "ABORT!.*_Books.Dat");
}

TEST_F(TextWindowsTest, TheServerListIsSortedByItsUpperCasedLines) {
    // Added out of order so that the sorting shows. The fourth argument is the number displayed in
    // brackets, 12 for "Alfa".
    AddServer("zeta", "b.example", 2, 7, 0);
    AddServer("Alfa", "a.example", 3, 12, 0);
    AddServer("media", "c.example", 4, 3, 0);
    OpenServerListWin();
    WindowRec* win = FindWin(62);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->desc.layer, 3);
    EXPECT_EQ(win->desc.x, (640 - win->desc.width) / 2);
    // ItemsOf leaves the "#a" inside these lines alone because they begin with "#f"; "#aat" is
    // that code followed by the word "at".
    EXPECT_EQ(ItemsOf(62), (Lines{"#fALFA #aat A.EXAMPLE #z[12]", "#fMEDIA #aat C.EXAMPLE #z[3]",
                                  "#fZETA #aat B.EXAMPLE #z[7]"}));
    // A new list from the login server rebuilds the open window.
    AddServer("beta", "d", 2, 9, 0);
    RebuildServerWins();
    EXPECT_EQ(ItemsOf(62).size(), 4u);
    // The rebuilt window must take the place of the old one, not open beside it.
    int count = 0;
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 62;
    EXPECT_EQ(count, 1);
}

}  // namespace

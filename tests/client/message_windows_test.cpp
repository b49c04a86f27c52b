// The chat lines and their channels, the chat window and the console with its
// slide, the caption, question, message and notice windows, and the rows of
// the game windows' shared event handler.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/frontend/InfoModelos.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/gameplay/Relations.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/minigames/BoardGame.h"
#include "client/net/GameNetwork.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/MessageWin.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

// The tests open the game's real windows, drive them with printed lines, clicks, keys and frames,
// and then read the outcome back from the window records, the drawn pixels and a few globals.
// Lines copies the text of a window's list and Buttons the labelled controls, so whole contents
// compare in one expectation. Most window tests look a window up by its id after the call under
// test. EventIgnore, Camping and DeleteQuestionOpen outlive a test, so the fixture clears them.
class GameWindowsTest : public WindowSetTest {
protected:
    // The globals go back to zero before the base class takes its windows down. Without this the
    // channel test would leave EventIgnore at 255, the value of its last row, and channels 1 to 4
    // would stay silent in later tests.
    void TearDown() override {
        EventIgnore = 0;
        Camping = 0;
        DeleteQuestionOpen = 0;
        WindowSetTest::TearDown();
    }
};

// A list line without the colour the wrap carries over from the line before.
std::string Plain(const std::string& line) { return line.rfind("#a", 0) == 0 ? line.substr(2) : line; }

// Gives an empty vector both for a window that is not open and for one without a list, so a test
// that must tell them apart has to look for the window itself. It reads the first list box of the
// window, from the head of the item chain: front() is the oldest line kept and back() the newest.
std::vector<std::string> Lines(DWORD window) {
    std::vector<std::string> lines;
    WindowRec* win = FindWin(window);
    for (ListBoxItem* item = win && win->listBoxes ? win->listBoxes->items : nullptr; item; item = item->next)
        lines.emplace_back(reinterpret_cast<const char*>(item->data));
    return lines;
}

// A second list like the modal windows' chat strip (window 12).
void OpenChatStrip() {
    WindowRec* strip = CreateWin(NewWindowDesc(12, 0, 380, 640, 80, GameWinEvent), nullptr);
    auto* desc = new ListBoxDesc{};
    desc->kind = 2;
    desc->type = 1;
    desc->font = 1;
    desc->lineHeight = 12;
    desc->width = 640;
    desc->height = 60;
    CreateListBox(strip, desc);
}

TEST_F(GameWindowsTest, ChatLinesReachBothChatListsByChannelAndFilter) {
    OpenChatWin();
    OpenChatStrip();
    struct Case {
        BYTE ignore;
        unsigned char channel;
        bool shown;
    };
    // Taken together the rows give one bit of EventIgnore per filtered channel: 4 silences channel
    // 1, 1 channel 2, 2 channel 3 and 8 channel 4. Channels 0 and 6 pass with all four bits set,
    // and channel 7 passes even with 255.
    const Case cases[] = {
        {15, 0, true},  {15, 1, false}, {15, 2, false}, {15, 3, false}, {15, 4, false}, {15, 6, true},
        {4, 1, false},  {4, 2, true},   {1, 2, false},  {1, 3, true},   {2, 3, false},  {8, 4, false},
        {8, 1, true},   {0, 5, true},   {255, 7, true},
    };
    for (const Case& c : cases) {
        EventIgnore = c.ignore;
        // The lists keep growing from row to row, so a row is judged by how many lines it adds and
        // not by the size.
        const std::size_t before = Lines(2).size();
        ChatPrintf(c.channel, "linea %d", c.channel);
        const std::vector<std::string> chat = Lines(2), strip = Lines(12);
        EXPECT_EQ(chat.size() - before, c.shown ? 1u : 0u) << int(c.ignore) << " " << int(c.channel);
        // A filtered row adds nothing, so the last line would still be that of an earlier row and
        // must not be compared.
        if (c.shown) {
            // System notices carry their marker; the wrap may start a line with the colour in force.
            const std::string text = c.channel == 0 ? "#a\xDD linea 0" : "linea " + std::to_string(c.channel);
            // The strip's size is not counted, but the seven shown rows use seven different
            // channels: a line that failed to reach it would leave another channel's text at its
            // end.
            for (const std::string& line : {chat.back(), strip.back()}) {
                EXPECT_TRUE(line == text || line == "#a" + text) << line;
                EXPECT_EQ(line.find('\xDD') != std::string::npos, c.channel == 0) << line;
            }
        }
    }
}

TEST_F(GameWindowsTest, ChatLinesWithoutTheirWindowsAreLost) {
    // A line printed while no chat window exists is dropped, not kept for later: the window opened
    // next starts empty.
    ChatPrintf(0, "%s", "perdida");
    OpenChatWin();
    EXPECT_TRUE(Lines(2).empty());
    // A text is an argument, never the format.
    ChatPrintf(6, "%s", "100% %s %n");
    EXPECT_EQ(Plain(Lines(2).back()), "100% %s %n");
}

TEST_F(GameWindowsTest, ANoteIsAnnouncedInTheChat) {
    OpenChatWin();
    AppendNote("%s", "hola");
    // The announcement carries the same colour and marker as a line of channel 0, ahead of its own
    // text. The file gets the bare note, closed by a carriage return and a line feed.
    EXPECT_EQ(Lines(2).back(), "#a\xDD #fNota guardada en notas.txt");
    EXPECT_EQ(video_->folder().Read("notas.txt"), "hola\r\n");
}

TEST_F(GameWindowsTest, TheChatKeepsAThousandLinesAndTheConsoleThreeHundred) {
    OpenChatWin();
    CreateConsoleWin();
    // One line more than each list holds, so exactly the oldest must fall out: c1 goes and c2
    // leads, k1 goes and k2 leads.
    for (int i = 1; i <= 1001; ++i) ChatPrintf(6, "c%d", i);
    for (int i = 1; i <= 301; ++i) WinListPrintf(1, "k%d", i);
    const std::vector<std::string> chat = Lines(2), console = Lines(1);
    ASSERT_EQ(chat.size(), static_cast<std::size_t>(kChatWinLines));
    EXPECT_EQ(Plain(chat.front()), "c2");
    ASSERT_EQ(console.size(), static_cast<std::size_t>(kConsoleLines));
    EXPECT_EQ(Plain(console.front()), "k2");
}

TEST_F(GameWindowsTest, TheChatWindowSitsAtTheBottomAndItsTopMoves) {
    ListBox* lb = OpenChatWin();
    ASSERT_NE(lb, nullptr);
    WindowRec* chat = FindWin(2);
    EXPECT_EQ(chat->desc.y + chat->desc.height, 465);
    EXPECT_EQ(chat->desc.width, 640);
    // The list opens with room for four lines, each two pixels higher than the font's line. With a
    // line height of 12, for example, that is 4 * 14 = 56 px.
    EXPECT_EQ(lb->desc.height, 4 * (GetFontLineHeight(1) + 2));
    // Raising the top by 40 px has to lengthen the window and its list by the same 40, since the
    // bottom edge is fixed at 465.
    SetChatWinTop(chat->desc.y - 40);
    EXPECT_EQ(chat->desc.y + chat->desc.height, 465) << "the bottom edge stays";
    EXPECT_EQ(lb->desc.height, 4 * (GetFontLineHeight(1) + 2) + 40);
    // A top of 10 would ask for a window 455 px high. The request is ignored as a whole, not cut
    // down to the largest allowed height, so the list keeps the size from the move before.
    SetChatWinTop(10);  // a list of 415 px or more is refused
    EXPECT_EQ(lb->desc.height, 4 * (GetFontLineHeight(1) + 2) + 40);
}

TEST_F(GameWindowsTest, TheConsoleSlidesTwentyPixelsAFrameToItsPlaces) {
    CreateConsoleWin();
    WindowRec* console = FindWin(1);
    const int height = console->desc.height;
    EXPECT_EQ(console->desc.y, -height);
    OpenConsole();
    std::vector<int> tops;
    // The slide ends when ConsoleSlideState falls to zero. The limit of 100 frames, 2000 px of
    // travel, makes a slide that does not end fail the test instead of hanging it.
    for (int i = 0; i < 100 && ConsoleSlideState; ++i) {
        Frame();
        tops.push_back(console->desc.y);
    }
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.front(), -height + 20);
    // The last step is shortened where the height is no multiple of 20. A console of 250 px would
    // stand at -10 after twelve frames and at 0, not 10, after the thirteenth.
    EXPECT_EQ(tops.back(), 0);
    EXPECT_EQ(ConsoleOpen, 1);
    CloseConsole();
    for (int i = 0; i < 100 && ConsoleSlideState; ++i) Frame();
    EXPECT_EQ(console->desc.y, -height);
    EXPECT_EQ(ConsoleOpen, 0);
}

// ---- Caption, question, message and notice windows -------------------------------------------

std::vector<std::pair<int, std::string>> Buttons(WindowRec* win) {
    // Controls without text are passed over, which keeps the drag bar of a question out of the
    // result. The order is that of the control array.
    std::vector<std::pair<int, std::string>> buttons;
    for (int i = 0; i < win->controlCount; ++i)
        if (win->controls[i].text) buttons.emplace_back(win->controls[i].type, win->controls[i].text);
    return buttons;
}

TEST_F(GameWindowsTest, QuestionsHaveTheButtonsOfTheirStyle) {
    struct Case {
        DWORD style;
        std::vector<std::pair<int, std::string>> buttons;
    };
    // The style picks both the control types and the texts: style 0 gives types 7 and 8, styles 1
    // and 2 give 9 and 10. Style 2 differs from 1 in its text alone.
    const Case cases[] = {
        {0, {{7, GetText(95)}, {8, GetText(96)}}},
        {1, {{9, GetText(97)}, {10, GetText(98)}}},
        {2, {{9, "[NOTEXT]"}, {10, "[NOTEXT]"}}},
    };
    for (const Case& c : cases) {
        WindowRec* win = OpenQuestionWin(29, "Borrar", c.style, "¿Borrar a %s?", "Ana");
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(Buttons(win), c.buttons) << c.style;
        EXPECT_EQ(win->desc.layer, 3);
        EXPECT_EQ(win->controls[0].type, 3) << "a drag bar first";
        EXPECT_EQ(win->controls[0].width, win->desc.width);
        CloseWin(win);
    }
    // A question without a title and a message without a button text open no window and return
    // null.
    EXPECT_EQ(OpenQuestionWin(29, nullptr, 0, "x"), nullptr);
    EXPECT_EQ(OpenMessageWin("t", nullptr, "x"), nullptr);
}

TEST_F(GameWindowsTest, MessageWindowsStackAndCloseTogether) {
    OpenMessageWin("Aviso", "Vale", "uno");
    OpenMessageWin("Aviso", "Vale", "dos %d", 2);
    int count = 0;
    // Message windows share the id 0 and do not replace one another, so they are counted along the
    // window list; FindWin returns a single window.
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 0;
    EXPECT_EQ(count, 2);
    CloseMessageWins();
    EXPECT_EQ(FindWin(0), nullptr);
}

TEST_F(GameWindowsTest, ANoticeOfOneLineIsEightyPixelsAndALineHigh) {
    OpenNoticeWin("Hola");
    WindowRec* notice = FindWin(58);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->desc.height, 80 + GetFontLineHeight(2) + 1);
    EXPECT_EQ(notice->desc.width, 320);
    EXPECT_EQ(Buttons(notice), (std::vector<std::pair<int, std::string>>{{7, GetText(111)}}));
    OpenNoticeWin("Otra");
    int count = 0;
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 58;
    EXPECT_EQ(count, 1) << "a notice replaces the last";
    OpenConfirmNoticeWin("¿Entrar?");
    WindowRec* confirm = FindWin(59);
    ASSERT_NE(confirm, nullptr);
    // The two-button notice is 36 px taller than the plain one for the same single line: 116
    // against 80.
    EXPECT_EQ(confirm->desc.height, 116 + GetFontLineHeight(2) + 1);
    EXPECT_EQ(Buttons(confirm), (std::vector<std::pair<int, std::string>>{{7, GetText(1044)}, {8, GetText(1045)}}));
}

TEST_F(GameWindowsTest, TheCampWindowOpensOnce) {
    OpenCampWin("Acampar", "Parar", "%s", "Descansas");
    const DWORD_PTR opened = FindWin(45)->desc.data;
    OpenCampWin("Acampar", "Parar", "%s", "Otra vez");
    int count = 0;
    for (WindowRec* w = WinList; w; w = w->next) count += w->desc.id == 45;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(FindWin(45)->desc.data, opened) << "the countdown is not restarted";
    EXPECT_EQ(Camping, 1);
}

// The seconds left are drawn over the camp window's frame while there are
// any; Escape stops camping and closes the window.
TEST_F(GameWindowsTest, TheCampWindowCountsDownAndEscapeStopsCamping) {
    const WORD kept = CampingSeconds;
    OpenCampWin("Acampar", "Parar", "%s", "Descansas");
    WindowRec* camp = FindWin(kCampWin);
    ASSERT_NE(camp, nullptr);
    const int x = camp->desc.x, y = camp->desc.y + 58, width = camp->desc.width;
    // Collects the strip where the seconds are drawn: it starts 58 px below the window's top,
    // spans its width and is one line of font 20 high.
    auto band = [&] {
        std::vector<WORD> pixels;
        for (int row = y; row < y + GetFontLineHeight(20); ++row)
            for (int col = x; col < x + width; ++col) pixels.push_back(PixelOf(BackBlock, col, row));
        return pixels;
    };
    CampingSeconds = 300;
    // The back block is blanked before each of the two frames, so the strips differ by what that
    // frame drew and not by pixels left from the one before.
    FillSurface(BackBlock->surface, 0);
    Frame();
    const std::vector<WORD> counting = band();
    CampingSeconds = 0;
    camp->desc.data = GetTickCount() - 5000;  // the countdown ran out
    FillSurface(BackBlock->surface, 0);
    Frame();
    EXPECT_NE(band(), counting);
    EXPECT_NE(PixelOf(BackBlock, x + 1, camp->desc.y + 1), 0);  // the frame is drawn either way
    Key(VK_ESCAPE, true);
    Frame();
    EXPECT_EQ(FindWin(kCampWin), nullptr);
    EXPECT_EQ(Camping, 0);
    // The window's handler consumes the key: its state is already zero although the release is
    // sent only afterwards.
    EXPECT_EQ(KeyDown[VK_ESCAPE], 0);
    Key(VK_ESCAPE, false);
    CampingSeconds = kept;
}

TEST_F(GameWindowsTest, InvitationWindowsCloseWithoutAPendingRequest) {
    for (DWORD id = 21; id <= 28; ++id) CreateWin(NewWindowDesc(id, 0, 0, 50, 50, GameWinEvent), nullptr);
    CloseGameInvitations();
    for (DWORD id = 22; id <= 28; ++id) EXPECT_EQ(FindWin(id), nullptr) << id;
    EXPECT_NE(FindWin(21), nullptr) << "the request window goes only with a pending request";
}

TEST_F(GameWindowsTest, TheDeleteQuestionsButtonsReachItsRows) {
    for (int button : {0, 1}) {
        // Raised by hand in each round, because the click of the round before has cleared it.
        DeleteQuestionOpen = 1;
        WindowRec* win = OpenQuestionWin(29, "Borrar", 0, "%s", "¿Seguro?");
        ASSERT_NE(win, nullptr);
        // Control 0 is the drag bar, so the two buttons are controls 1 and 2. The reference points
        // into the window and must not be read after the click, which closes it.
        const WinControl& c = win->controls[1 + button];
        Click(c.x + c.width / 2, c.y + c.height / 2);
        EXPECT_EQ(DeleteQuestionOpen, 0) << button;
        EXPECT_EQ(FindWin(29), nullptr) << "the toolkit closes it after the click";
    }
}

TEST_F(GameWindowsTest, RowsAreFoundByClassTypeWindowAndControl) {
    WindowRec* question = CreateWin(NewWindowDesc(29, 0, 0, 50, 50, GameWinEvent), nullptr);
    WindowRec* other = CreateWin(NewWindowDesc(33, 0, 0, 50, 50, GameWinEvent), nullptr);
    WinControl accept{}, refuse{};
    accept.type = 7;
    refuse.type = 8;
    struct Case {
        WindowRec* window;
        WinControl* control;
        BYTE cls, type;
        bool found;
    };
    // The two matches share window 29, class 3 and type 7. Changing the type or the window loses
    // the row, and a null control or a null window finds nothing.
    const Case cases[] = {
        {question, &accept, 3, 7, true}, {question, &refuse, 3, 7, true}, {question, &accept, 3, 4, false},
        {other, &accept, 3, 7, false},   {question, nullptr, 2, 1, false}, {nullptr, &accept, 3, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindGameWinRow({c.window, c.control, nullptr, nullptr, c.cls, c.type, 0, 0}) != nullptr, c.found)
            << int(c.cls) << "," << int(c.type);
    // The lookup has to reach the row for control 7 before the one that takes the window's other
    // controls. In the opposite order both buttons would get the same row.
    const GameWinRow* a = FindGameWinRow({question, &accept, nullptr, nullptr, 3, 7, 0, 0});
    const GameWinRow* r = FindGameWinRow({question, &refuse, nullptr, nullptr, 3, 7, 0, 0});
    EXPECT_NE(a, r) << "control 7 has its own row before the window's catch-all";
}

}  // namespace

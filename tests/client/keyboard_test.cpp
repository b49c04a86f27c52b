// The keyboard procedure: key tables, typed characters and finished lines
// (blanks, flood limits), the chat line's dispatch by screen, field and chat
// mode, the game's eight fields and their focus by screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/log.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

// Every test starts with the fonts, the input fields and a chat window 2, so the effect of a line
// can be read back as an item of that window's list. Input comes in at different depths:
// plat::TextInput followed by Pump for typed characters, PostLine for a finished line, and
// SendChatLine for the dispatch alone.
class KeyboardTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The fonts come before the fields because the expected y of fields 1 and 3 depends on the
        // line height of font 1.
        LoadFixtureFonts();
        InitInputFields();
        // The chat window (2), whose list shows every chat line.
        AddListBox(OpenWindow(2, 0, 300, 600, 150), 2, 1, 0, 0, 12, 600, 140, 200);
        // The name starts at element 2 and may take 11 characters and the NUL. It is the "Yo"
        // between angle brackets in the echoed lines.
        std::snprintf(reinterpret_cast<char*>(ClientCharacter + 2), 12, "Yo");
    }
    void TearDown() override {
        // The connection and the character are globals, so they are cleared here or the next test
        // would start connected and named.
        GameConnection = 0;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        ClearEvents();
        ToolkitTest::TearDown();
    }
    // The lines of the chat window, markup and all.
    std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        // Window 2 must be open, as SetUp leaves it, because the result of FindWin is used
        // directly. An empty list has a null head and gives an empty vector.
        for (ListBoxItem* i = FindWin(2)->listBoxes->items; i; i = i->next)
            lines.push_back(reinterpret_cast<const char*>(i->data));
        return lines;
    }
    std::string LastChatLine() {
        const auto lines = ChatLines();
        // New lines are expected at the end of the list, so the last element is the newest. An
        // empty list gives an empty string, since back() needs an element.
        return lines.empty() ? "" : lines.back();
    }
    // A finished line as the input line posts it (fromAutoexec 1 for the start-up file's lines).
    void PostLine(const char* line, int fromAutoexec = 0) {
        // The text travels as a pointer in the first message parameter, so the handler gets a copy
        // instead of the caller's literal. The second parameter carries fromAutoexec.
        DispatchNetMessage(MainWindow, 1324, reinterpret_cast<WPARAM>(CopyString(line)), fromAutoexec);
    }
    // The console window (1), whose list shows the library's console output.
    ListBox* OpenConsoleWindow() { return AddListBox(OpenWindow(1, 0, 0, 600, 100, 1), 0, 1, 0, 0, 12, 600, 90); }
    // The library's notice of a game-server session with the client's own id.
    void Connect(DWORD session, DWORD ownId) {
        char* server = CopyString("servidor");
        DispatchNetMessage(MainWindow, NETMSG_CONNECTEDTOSERVER, ownId,
                           reinterpret_cast<LPARAM>(new NetMsgRecord{reinterpret_cast<DWORD_PTR>(server), session}));
        // The session goes to the handler in the record, and the fixture sets GameConnection to
        // the same value itself.
        GameConnection = session;
    }
};

// KeyDown is the present state, KeyHit a latch that the reader clears, and KeysHeld a count of
// keys down. Two presses of A without a release count as one, and once the latch is cleared a
// further repeat must not set it again; that takes a release first.
TEST_F(KeyboardTest, KeysAreHeldAndLatchedOnceWhateverTheRepeats) {
    Key('A', true);
    Key('A', true);  // auto-repeat
    EXPECT_EQ(KeyDown[static_cast<BYTE>('A')], 1);
    EXPECT_EQ(KeyHit[static_cast<BYTE>('A')], 1);
    EXPECT_EQ(KeysHeld, 1);
    KeyHit[static_cast<BYTE>('A')] = 0;  // a screen acts on the press
    Key('A', true);
    EXPECT_EQ(KeyHit[static_cast<BYTE>('A')], 0);
    Key('A', false);
    EXPECT_EQ(KeyDown[static_cast<BYTE>('A')], 0);
    EXPECT_EQ(KeysHeld, 0);
    // B was never pressed, so its release must not lower the count.
    Key('B', false);
    EXPECT_EQ(KeysHeld, 0);  // never below 0
    // Editing keys run on every repeat, but not with Alt.
    EnableTextInput(1, 1, 300, 10, 10, 1, 500, 0, 0);
    SetInputText("abcd");
    Key(VK_LEFT, true);
    Key(VK_LEFT, true);
    // The caret starts after the fourth character, and the press and its repeat move it from 4 to
    // 2.
    EXPECT_EQ(InputLine.caret, 2);
    Key(VK_LEFT, false);
    // The arrow was released just before, so the next one is a fresh press and Alt alone is what
    // keeps the caret at 2. The key table still records the press.
    Key(VK_MENU, true);
    Key(VK_LEFT, true);
    EXPECT_EQ(KeyDown[VK_LEFT], 1);
    EXPECT_EQ(InputLine.caret, 2);
}

TEST_F(KeyboardTest, TheConsoleKeyOpensAndClosesTheConsoleInsteadOfTyping) {
    EnableTextInput(1, 1, 300, 10, 10, 1, 500, 0, 0);
    plat::TextInput(MainWindow, "\xBA");
    Pump();
    EXPECT_EQ(ConsoleOpen, 1);
    EXPECT_EQ(ConsoleSlideState, 1);
    // The literal is split because "\xBAa" would be read as one longer hex escape. Both characters
    // arrive in one batch: the first closes the console and is swallowed, the second is typed.
    plat::TextInput(MainWindow, "\xBA" "a");
    Pump();
    EXPECT_EQ(ConsoleOpen, 0);
    EXPECT_EQ(ConsoleSlideState, 2);
    EXPECT_STREQ(InputLine.text, "a");
}

TEST_F(KeyboardTest, ATypedLineReachesTheGameWithSingleBlanks) {
    // The whole road: typed characters, Enter, message 1324 through the window, the dispatch.
    ASSERT_NE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(MainWindow)), 0u);
    Connect(7, 42);
    GameInput.SetFocus(1, 1);
    game_status = BRENMOOR;
    plat::TextInput(MainWindow, "hola    a   todos  \r");
    Pump();
    EXPECT_EQ(OwnPlayerId, 42u);
    EXPECT_EQ(LastChatLine(), "#a<Yo> hola a todos ");
    NetworkCommand(NETCMD_SHUTDOWN);
}

TEST_F(KeyboardTest, WithoutAConnectionALineIsNotSent) {
    ASSERT_NE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(MainWindow)), 0u);
    ListBox* console = OpenConsoleWindow();
    GameInput.SetFocus(1, 1);
    game_status = BRENMOOR;
    PostLine("hola");
    Pump();
    // The next check reads through the head of the list, so an empty console has to stop the test
    // here.
    ASSERT_NE(console->items, nullptr);
    // The head's prev leads to the last item, which is the newest console line.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(console->items->prev->data)),
              "#dNo estás conectado; no se envía: #ahola");
    EXPECT_TRUE(ChatLines().empty());
    NetworkCommand(NETCMD_SHUTDOWN);
}

// One line sent at an absolute clock time. The steps of a case build on each other, as the limits
// remember earlier lines.
struct FloodStep {
    DWORD at;            // test clock, ms
    const char* line;
    int fromAutoexec;
    const char* refusal;  // the chat line that refuses it, or "" when it goes through
};

// The repeat rule fits a wait of five seconds from the accepted line, ignoring case. "hola" at
// 1000 leaves 2500 ms at 3500, shown as 2 seconds, and 600 ms at 5400, shown as a moment. The
// refused try at 3500 did not restart the wait, or 3100 ms would have been left at 5400.
TEST_F(KeyboardTest, FloodLimitsRefuseRepeatsAndMuteTheFourthLineInFiveSeconds) {
    struct Case {
        const char* name;
        std::vector<FloodStep> steps;
    };
    // The cases keep pointers into this string, so it must outlive them.
    const std::string mute = "#dHas escrito demasiado deprisa; espera dos minutos.";
    // The mute set at 4000 lasts until 124000, so 60000 is refused and 125000 passes; the refused
    // line does not extend it. In the third case "seis" is muted although only three lines fall
    // after 4000, so the count is not a plain sliding window. Start-up lines skip the count but
    // not the repeat check: 4999 ms remain at 1004, shown as 4 seconds.
    const Case cases[] = {
        {"repeat in another case",
         {{1000, "hola", 0, ""}, {3500, "HOLA", 0, "#dNo repitas lo mismo; espera 2 segundos."},
          {5400, "hola", 0, "#dNo repitas lo mismo; espera un momento."}, {9000, "hola", 0, ""}}},
        {"four lines in five seconds mute",
         {{1000, "uno", 0, ""}, {2000, "dos", 0, ""}, {3000, "tres", 0, ""}, {4000, "cuatro", 0, mute.c_str()},
          {60000, "cinco", 0, mute.c_str()}, {125000, "seis", 0, ""}}},
        {"the fourth after six seconds",
         {{1000, "uno", 0, ""}, {2000, "dos", 0, ""}, {3000, "tres", 0, ""}, {7000, "cuatro", 0, ""},
          {8000, "cinco", 0, ""}, {9000, "seis", 0, mute.c_str()}}},
        {"start-up lines are never counted",
         {{1000, "a", 1, ""}, {1001, "b", 1, ""}, {1002, "c", 1, ""}, {1003, "d", 1, ""}, {1004, "d", 1,
          "#dNo repitas lo mismo; espera 4 segundos."}}},
    };
    for (const Case& c : cases) {
        // Every case starts again at 1000, earlier than the last step of the case before, so
        // remembered lines and times must be dropped.
        ResetFloodLimits();
        for (const FloodStep& s : c.steps) {
            plat::SetTestClock(s.at);
            const std::size_t before = ChatLines().size();
            PostLine(s.line, s.fromAutoexec);
            const auto lines = ChatLines();
            if (*s.refusal) {
                ASSERT_EQ(lines.size(), before + 1) << c.name << " at " << s.at;
                // A system notice: the chat window shows it after its marker.
                EXPECT_EQ(lines.back(), std::string("#a\xDD ") + s.refusal) << c.name << " at " << s.at;
            } else {
                // No session is connected in this test, so a line that passes the limits is not
                // echoed and the list keeps its length.
                EXPECT_EQ(lines.size(), before) << c.name << " at " << s.at;
            }
        }
        plat::UseRealClock();
    }
}

struct RouteCase {
    const char* name;
    GameStatus status;
    int field;  // -1 none
    BYTE mode;
    const char* echo;  // the chat window's new line (system notices after their marker), or "" for none
};

// The chat mode counts only in the world with field 0 or 1 focused; chess, Mus and combat send to
// the room whatever it is. Fields 2 and 3 lead to the shared chat, refused here as there is none.
// The name field, no focus and the menu drop the line silently.
TEST_F(KeyboardTest, ALineGoesByScreenFieldAndChatMode) {
    Connect(7, 42);
    // This is the target of mode 2, and the last check expects it among the recent names.
    std::snprintf(ChatModeNick, sizeof ChatModeNick, "Ana");
    const RouteCase cases[] = {
        {"room", BRENMOOR, 1, 0, "#a<Yo> hola"},
        {"top field as the chat line", BRENMOOR, 0, 0, "#a<Yo> hola"},
        {"server-wide", BRENMOOR, 1, 1, "#a\xDD #f[Todos] #ahola"},
        {"private", BRENMOOR, 1, 2, "#a\xDD #v[a Ana] #ahola"},
        {"clan", BRENMOOR, 1, 3, "#a\xDD #j[Clan] #ahola"},
        {"room, green", BRENMOOR, 1, 4, "#f<Yo> hola"},
        {"room, red", BRENMOOR, 1, 5, "#d<Yo> hola"},
        {"unknown mode is the room", BRENMOOR, 1, 9, "#a<Yo> hola"},
        {"chess ignores the mode", AJEDREZ, 1, 1, "#a<Yo> hola"},
        {"Mus", MUS, 1, 2, "#a<Yo> hola"},
        {"combat echoes itself", COMBATE, 1, 0, "#a<Yo> hola"},
        {"multichat without a chat", BRENMOOR, 2, 0, "#a\xDD #dNo estás en ninguna charla compartida."},
        {"modal windows' line", AUX_LOOP, 3, 0, "#a\xDD #dNo estás en ninguna charla compartida."},
        {"clan name field", BRENMOOR, 4, 0, ""},
        {"no field", BRENMOOR, -1, 0, ""},
        {"menu", MENU, 1, 0, ""},
    };
    for (const RouteCase& c : cases) {
        game_status = c.status;
        ChatMode = c.mode;
        GameInput.SetFocus(c.field, 1);
        const std::size_t before = ChatLines().size();
        // The direct call passes by the flood limits. Through PostLine the same "hola" would be
        // refused as a repeat from the second case on.
        SendChatLine("hola");
        const auto lines = ChatLines();
        if (*c.echo) {
            ASSERT_EQ(lines.size(), before + 1) << c.name;
            EXPECT_EQ(lines.back(), c.echo) << c.name;
        } else {
            EXPECT_EQ(lines.size(), before) << c.name;
        }
    }
    EXPECT_STREQ(CurrentRecentName ? CurrentRecentName->name : "", "Ana");  // the private message's target
}

TEST_F(KeyboardTest, TheEightFieldsAreThoseOfTheTable) {
    // Fields 1 and 3 are placed up from the bottom by one line height, so a height of 12 would put
    // them at 465 and 463.
    const int lh = Fonts[1].lineHeight;
    struct Field {
        int x, y, width, maxLength, type, font, style, markup;
    };
    const Field expected[8] = {{4, 0, 630, 256, 0, 1, 0, 1},       {2, 477 - lh, 625, 256, 0, 1, 0, 1},
                               {22, 193, 464, 256, 0, 1, 0, 1},    {20, 475 - lh, 464, 256, 0, 1, 0, 1},
                               {158, 81, 179, 20, 0, 13, 3, 0},    {100, 98, 120, 6, 1, 24, 3, 0},
                               {100, 98, 120, 2, 1, 24, 3, 0},     {511, 98, 88, 12, 2, 20, 3, 0}};
    // The loop reads eight fields through their pointers, so a different count must stop the test
    // first.
    ASSERT_EQ(GameInput.Count(), 8);
    for (int i = 0; i < 8; ++i) {
        const InputField* f = GameInput.Field(i);
        const Field& e = expected[i];
        EXPECT_EQ(f->x, e.x) << i;
        EXPECT_EQ(f->y, e.y) << i;
        EXPECT_EQ(f->width, e.width) << i;
        EXPECT_EQ(f->maxLength, e.maxLength) << i;
        EXPECT_EQ(f->type, e.type) << i;
        EXPECT_EQ(f->font, e.font) << i;
        EXPECT_EQ(f->style, e.style) << i;
        EXPECT_EQ(f->markup, e.markup) << i;
    }
    // The amount field takes digits only and at most its length.
    GameInput.SetFocus(6, 1);
    // The letter is dropped by the field's type, then 1 and 2 fill its length of two and the
    // remaining digits are refused.
    plat::TextInput(MainWindow, "1a2345");
    Pump();
    EXPECT_STREQ(GameInput.GetText(6), "12");
}

// Exactly one set of fields may hold the focus, or neither: the world, the games and the modal
// windows use GameInput, the login screen LoginFields. The agenda depends on the chat mode too,
// taking field 7 for a private message and field 3 otherwise.
TEST_F(KeyboardTest, EachScreenGivesTheFocusToItsOwnField) {
    LoginFields.Create(2);
    LoginFields.SetField(0, 266, 148, 195, 10, 2, 5, 3, 0);
    struct Case {
        const char* name;
        GameStatus status;
        DWORD menuState, auxType;
        BYTE chatMode;
        int gameField;   // the focused field of GameInput
        int loginField;  // of the login screen's fields
    };
    const Case cases[] = {
        {"world", BRENMOOR, 0, 0, 0, 1, -1},
        {"chess", AJEDREZ, 0, 0, 0, 1, -1},
        {"combat", COMBATE, 0, 0, 0, 1, -1},
        {"login screen", MENU, 3, 0, 0, -1, 0},
        {"main menu", MENU, 0, 0, 0, -1, -1},
        {"clan creation", AUX_LOOP, 0, 7, 0, 4, -1},
        {"agenda, private", AUX_LOOP, 0, 12, 2, 7, -1},
        {"agenda", AUX_LOOP, 0, 12, 0, 3, -1},
        {"bank", AUX_LOOP, 0, 5, 0, 3, -1},
        {"level-up", AUX_LOOP, 0, 11, 0, -1, -1},
    };
    for (const Case& c : cases) {
        game_status = c.status;
        MenuState = c.menuState;
        AuxWindowType = c.auxType;
        ChatMode = c.chatMode;
        SetInputFocusForState();
        EXPECT_EQ(GameInput.GetFocus(), c.gameField) << c.name;
        EXPECT_EQ(LoginFields.GetFocus(), c.loginField) << c.name;
        // Without this the focus from the login case could still be there in the cases that expect
        // -1. GameInput is left as it is, so the level-up case also shows that the call itself
        // takes the focus away from field 3.
        LoginFields.KillFocus();
    }
    // An open amount window takes the focus in every screen.
    OpenWindow(31, 0, 0, 100, 100);
    game_status = BRENMOOR;
    SetInputFocusForState();
    EXPECT_EQ(GameInput.GetFocus(), 6);
    // These globals were changed by this test and are put back for the ones after it.
    LoginFields.Clear();
    MenuState = 0;
    AuxWindowType = 0;
}

// The text is typed in field 1 and must still be in the input line once field 3 has the focus. The
// call also moves field 3 from its x of 20 in the table to 157, while its y stays.
TEST_F(KeyboardTest, TheModalWindowsChatLineKeepsWhatWasTyped) {
    game_status = BRENMOOR;
    GameInput.SetFocus(1, 1);
    plat::TextInput(MainWindow, "a medio escribir");
    Pump();
    PlaceWindowChatLine(9, 6);
    EXPECT_EQ(GameInput.GetFocus(), 3);
    EXPECT_EQ(GameInput.GetFieldX(3), 157);
    EXPECT_EQ(GameInput.GetFieldY(3), 475 - Fonts[1].lineHeight);
    EXPECT_STREQ(InputLine.text, "a medio escribir");
    PlaceWindowChatLine(9, 8);  // a window type without a chat line changes nothing
    EXPECT_EQ(GameInput.GetFocus(), 3);
}

// A mode has its own colour only in the world with field 0 or 1 focused. An unknown mode such as
// 6, another field or another screen falls back to the grey of 200, 200, 200.
TEST_F(KeyboardTest, TheInputLinesColourFollowsTheChatModeInTheWorld) {
    struct Case {
        GameStatus status;
        int field;
        BYTE mode;
        int r, g, b;
    };
    const Case cases[] = {{BRENMOOR, 1, 0, 200, 200, 200}, {BRENMOOR, 1, 1, 0, 180, 0},
                          {BRENMOOR, 0, 2, 184, 148, 148}, {BRENMOOR, 1, 3, 0, 148, 252},
                          {BRENMOOR, 1, 4, 0, 250, 0},     {BRENMOOR, 1, 5, 250, 0, 0},
                          {BRENMOOR, 1, 6, 200, 200, 200}, {BRENMOOR, 2, 5, 200, 200, 200},
                          {COMBATE, 1, 5, 200, 200, 200}};
    for (const Case& c : cases) {
        // Screen and mode are set before the focus, so the line takes its colour from this case
        // and not from the one before.
        game_status = c.status;
        ChatMode = c.mode;
        GameInput.SetFocus(c.field, 1);
        // The mode is printed as an int because a BYTE would come out as a character.
        EXPECT_EQ(GetChatModeColour(), Rgb16(c.r, c.g, c.b)) << c.status << " " << c.field << " " << int(c.mode);
        EXPECT_EQ(InputLine.colour, Rgb16(c.r, c.g, c.b));
    }
}

TEST_F(KeyboardTest, ANullConsoleTextFromTheLibraryEndsTheGame) {
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a bare fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit happens in a child process, and the pattern is matched against its standard error.
    // The parentheses are escaped because they would otherwise form a group.
    EXPECT_EXIT(KeyboardInputProc(MainWindow, NETMSG_CONSOLEOUTPUT, 0, 0, 0), ::testing::ExitedWithCode(1),
                "ZRN Library tried to give a \\(NULL\\) NETMSG_CONSOLEOUTPUT");
}

TEST_F(KeyboardTest, TheDebugLogWritesOnlyWhileItsSwitchIsOn) {
    ASSERT_NE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(MainWindow)), 0u);
    ListBox* console = OpenConsoleWindow();
    ClientDebugLog("apagado %d", 1);
    DebugLogFlag = 1;
    ClientDebugLog("encendido %d", 2);
    ClientDebugLog("%s", std::string(900, 'x').c_str());  // cut, never written past
    // Pending messages are handled before the console list is read.
    Pump();
    std::vector<std::string> lines;
    for (ListBoxItem* i = console->items; i; i = i->next) lines.push_back(reinterpret_cast<const char*>(i->data));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#a[Client] encendido 2"), lines.end());
    for (const std::string& line : lines) EXPECT_EQ(line.find("apagado"), std::string::npos);
    NetworkCommand(NETCMD_SHUTDOWN);
}

}  // namespace

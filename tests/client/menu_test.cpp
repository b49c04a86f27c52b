// The MENU screen: the Menu2.INI section readers, the screen buttons' hover
// test, the main menu and the login screen, driven by injected mouse and keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/services/log.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/config.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "platform/cp1252.h"
#include "platform/input.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "sample_game.h"
#include "toolkit_fixture.h"

namespace {

// The sample file is stored as UTF-8, while the client reads its texts as code page 1252, so it is
// converted here. Binary mode keeps the line endings exactly as they are on disk.
std::string SampleMenuIni() {
    std::ifstream in(SourceFolder() / "tools/sample-game/config/Menu2.INI", std::ios::binary);
    return plat::Utf8ToCp1252(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The menu keeps its state in globals that outlive a test, so SetUp puts state, status text and
// login fields back to a known start. Menu2.INI is written before a test calls InitMenu, and a
// test that wants another section or another client ini overwrites the file before its own
// InitMenu.
class MenuTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        WriteSampleArt();
        LoadFixtureFonts();
        InitializeMouse();
        Write("DATA/CONFIG/Menu2.INI", SampleMenuIni());
        MenuState = 0;
        MenuDone = 0;
        LoginStatusText[0][0] = LoginStatusText[1][0] = 0;
        LoginStatusDuration = 0;
        SetLoginName("");
        SetLoginPassword("");
    }
    // The menu is closed while the base fixture still stands, and the base is torn down last. The
    // real clock comes back here, so a test that stops early at a failed assertion doesn't leave
    // its frozen clock to the next one.
    void TearDown() override {
        EndMenu();
        ResetMenuButtons();
        plat::UseRealClock();
        ToolkitTest::TearDown();
    }
    // One menu frame after the messages, ended as the frame loop ends it.
    int MenuFrame() {
        // Pump comes first so that this frame sees the input just injected; MouseFrameDone comes
        // after FrameMenu, which still has to read the clicks. The result is 1 while the menu goes
        // on and 0 once the player has chosen to quit.
        Pump();
        const int result = FrameMenu();
        MouseFrameDone();
        return result;
    }
    // Moves onto a screen button's centre and clicks it.
    void ClickButton(int i) {
        const CheckButton& b = MenuButtons[i];
        // A button's x is its centre with align 1, its right end with align 2 and its left end
        // otherwise. For x 320 and width 100 the left side is 270, 220 or 320, and the click lands
        // 50 pixels further right.
        const int left = b.align == 1 ? b.x - b.width / 2 : b.align == 2 ? b.x - b.width : b.x;
        MoveMouse(left + b.width / 2, b.y + b.height / 2);
        // This frame lets the menu find the hovered button before the press arrives in the next
        // one. The release gets no frame of its own: the test's next MenuFrame sees it, so a test
        // that depends on the release must run one more.
        MenuFrame();
        LeftButton(true);
        MenuFrame();
        LeftButton(false);
    }
    void Press(unsigned vk) {
        Key(vk, true);
        MenuFrame();
        Key(vk, false);
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            const char one[2] = {*c, 0};
            // For letters and digits the virtual key code equals the upper-case ASCII code, so the
            // key is derived from the character, and the character itself travels along as the
            // typed text. All the keys are injected first and handled in the single frame at the
            // end.
            Key(static_cast<unsigned char>(std::toupper(*c)), true, one);
            Key(static_cast<unsigned char>(std::toupper(*c)), false);
        }
        MenuFrame();
    }
};

TEST_F(MenuTest, SectionReadersStopAtTheSectionsEnd) {
    // Section A has numbers with trailing letters, without digits and with a plus sign: "-12x"
    // reads as -12, "abc" as 0 and "+7" as 7. The section after it begins at once, so a reader
    // that ran on would return "[CORTA]" or "uno" as the second name.
    Write("DATA/CONFIG/Menu2.INI",
          "[A]\r\nboton\r\n  -12x\r\nabc\r\n+7\r\n[CORTA]\r\nuno\r\n5\r\n[LARGA]\r\n" + std::string(40, 'n') +
              "\r\n1\r\n2\r\n3\r\nsegundo\r\n4\r\n5\r\n6\r\n");
    struct Case {
        const char* section;
        DWORD size;
        std::vector<std::string> names;
        std::vector<int> numbers;  // x, y, align of each layout
    };
    // In the last case the 40 letters and their zero take 41 bytes and the three numbers 6 more,
    // 47 in all. Of the 50 bytes allowed 3 remain, which hold the "s" and two closing zeros.
    const Case cases[] = {
        {"A", 1024, {"boton", ""}, {-12, 0, 7, 0, 0, 0}},
        {"CORTA", 1024, {"uno"}, {5, 0, 0}},                        // a layout missing its lines
        {"NADA", 1024, {"", ""}, {0, 0, 0, 0, 0, 0}},               // a missing section
        // Cut inside the second layout's name: a fragment of it, and no numbers.
        {"LARGA", 50, {std::string(40, 'n'), "s"}, {1, 2, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const MenuSection s = ReadMenuSection(c.section, c.size);
        // Each read moves the offset on, so one variable carries the position from layout to
        // layout: a layout takes four lines, its name and then x, y and align.
        DWORD offset = 0;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            int x, y, align;
            EXPECT_EQ(std::string(ReadButtonLayout(s, offset, x, y, align)), c.names[i]) << c.section;
            EXPECT_EQ((std::vector<int>{x, y, align}),
                      (std::vector<int>{c.numbers[3 * i], c.numbers[3 * i + 1], c.numbers[3 * i + 2]}))
                << c.section << " layout " << i;
        }
        // Reading on at the end must give empty strings and leave the offset within the buffer,
        // since callers ask for a fixed number of layouts however short the section is.
        for (int more = 0; more < 5; ++more) EXPECT_STREQ(GetSectionString(s, offset), "") << "never past the end";
        EXPECT_LE(offset, s.bytes.size());
    }
}

TEST_F(MenuTest, HoverStopsAtEdgesAndSkipsLabelsAndDisabledButtons) {
    MenuButtons[0].CreateText(100, 100, "Uno", 9, 10, 11, 0, -2, -1, -3);
    MenuButtons[1].CreateLabel(100, 200, "Etiqueta", 6, 0, -1);
    MenuButtons[2].CreateText(100, 300, "Tres", 9, 10, 11, 0, -2, -1, -3);
    MenuButtons[2].state = 2;
    MenuButtons[3].CreateText(300, 100, "Cuatro", 9, 10, 11, 2, -2, -1, -3);
    MenuButtons[3].state = 3;
    // The buttons are filled in directly instead of by InitMenu, so their count has to be set by
    // hand as well.
    MenuButtonCount = 4;
    const CheckButton& a = MenuButtons[0];
    struct Case {
        int x, y, hovered;
    };
    // The edges themselves don't count as inside, which is why the first hit is one pixel in from
    // the corner. Widths are taken from the buttons because they depend on the font. The
    // right-aligned button ends at x 300, so its left side is 300 minus its width.
    const Case cases[] = {
        {a.x + 1, a.y + 1, 0},                     // just inside
        {a.x, a.y + 1, -1},                        // on the left edge
        {a.x + a.width, a.y + 1, -1},              // on the right edge
        {a.x + 1, a.y + a.height, -1},             // on the bottom edge
        {105, 205, -1},                            // a label
        {105, 305, -1},                            // disabled
        {300 - MenuButtons[3].width + 2, 105, 3},  // right-aligned, selected
    };
    for (const Case& c : cases) {
        MoveMouse(c.x, c.y);
        UpdateButtonsHover(1);
        EXPECT_EQ(HoveredButton, c.hovered) << c.x << "," << c.y;
    }
    EXPECT_EQ(MenuButtons[3].state, 3) << "a selected button stays selected while hovered";
    EXPECT_EQ(MenuButtons[2].state, 2);
}

TEST_F(MenuTest, TheMainMenuLeadsToTheLoginAndBackAndQuits) {
    ASSERT_EQ(InitMenu(), 1);
    ASSERT_NE(MenuBackground, nullptr);
    EXPECT_EQ(MenuButtonCount, 5u);
    // The empty slot is still counted among the five, so the buttons behind it keep the numbers 3
    // and 4 that the clicks below use.
    EXPECT_EQ(MenuButtons[2].kind, 0) << "slot 2 stays empty";
    EXPECT_EQ(MenuButtons[4].y, 310);
    EXPECT_EQ(MenuFrame(), 1);

    ClickButton(0);
    EXPECT_EQ(MenuState, 3u);
    EXPECT_EQ(MenuFrame(), 1);
    EXPECT_EQ(MenuButtonCount, 5u);
    // Both screens have five buttons, so the count alone can't tell them apart; the position of
    // button 3 shows that the login layout was loaded.
    EXPECT_EQ(MenuButtons[3].x, 380);
    Press(VK_ESCAPE);
    EXPECT_EQ(MenuState, 0u);

    ClickButton(3);
    EXPECT_EQ(MenuState, 1u) << "the credits open in the next MENU loop";
    EXPECT_EQ(MenuDone, 1);
    // The test plays the part of the outer loop here: close the menu, clear MenuDone and
    // initialise again, now with MenuState 1. The login screen above needed none of this, since it
    // opened within the same loop.
    EndMenu();
    MenuDone = 0;
    InitMenu();
    Press(VK_ESCAPE);
    EXPECT_EQ(MenuState, 0u);

    ClickButton(4);
    EXPECT_EQ(game_status, SALIR_DE_JUEGO);
    EXPECT_EQ(MenuFrame(), 0);
}

TEST_F(MenuTest, TheLoginCheckWantsSixLettersAndRemembersTheName) {
    // InitMenu builds the screen that MenuState names, so the state is set first.
    MenuState = 3;
    InitMenu();
    struct Case {
        const char *name, *password;
        int text;  // 0: the login starts
    };
    // The name is checked before the password: with both empty, text 200 about the name appears
    // and not 201. Five letters are refused, seven and eight pass. The successful case stands last
    // because the checks after the loop look at what it leaves behind.
    const Case cases[] = {
        {"corto", "secreto1", 200}, {"", "", 200}, {"prueba1", "", 201}, {"prueba1", "clave", 201},
        {"prueba1", "secreto1", 0},
    };
    for (const Case& c : cases) {
        // These are reset for each case, so that a message or a status left by the case before
        // can't satisfy the expectations.
        MenuDone = 0;
        game_status = MENU;
        LoginStatusText[0][0] = 0;
        SetLoginName(c.name);
        SetLoginPassword(c.password);
        Press(VK_RETURN);
        if (c.text) {
            EXPECT_STREQ(LoginStatusText[0], GetText(c.text)) << c.name << "/" << c.password;
            EXPECT_EQ(LoginStatusDuration, 20000.0f);
            EXPECT_EQ(game_status, MENU);
        } else {
            EXPECT_EQ(game_status, LOGIN_CONEXION);
            EXPECT_EQ(MenuDone, 1);
            EXPECT_EQ(LoginConnectMode, 0u);
        }
    }
    char last[32];
    GetPrivateProfileStringA("GameFlags", "LastLogin", "", last, sizeof last, ClientIni());
    EXPECT_STREQ(last, "prueba1");
    // The whole file is searched, not one key, so the password would be found under any name.
    const std::string ini = video_->folder().Read("Vornhal.INI");
    EXPECT_EQ(ini.find("secreto1"), std::string::npos) << "the password is never written";
    MenuFrame();
    EXPECT_NE(LoginBackground, nullptr) << "the connecting screen's background is taken";
    EXPECT_EQ(MenuButtons[3].state, 2);
}

TEST_F(MenuTest, TheLoginScreenTypesIntoItsFieldsAndHidesThePassword) {
    // The remembered name must be in the ini before InitMenu, which reads it into the name field.
    WriteIniString("GameFlags", "LastLogin", "prueba1");
    MenuState = 3;
    InitMenu();
    EXPECT_STREQ(GetLoginName(), "prueba1");
    EXPECT_EQ(LoginFields.GetFocus(), 1) << "a remembered name puts the caret in the password";
    Type("secreto1");
    // Field 0 is the name and field 1 the password. Tab on the last field wraps round to the
    // first.
    Press(VK_TAB);
    EXPECT_EQ(LoginFields.GetFocus(), 0);
    EXPECT_STREQ(GetLoginPassword(), "secreto1");
    const std::vector<BYTE> data = GetLoginPacketData();
    // The packet is two zero-terminated strings one after the other: 7 + 1 and 8 + 1 bytes, 17 in
    // all. The length is given explicitly because the literal would otherwise end at its first
    // zero.
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("prueba1\0secreto1\0", 17));
}

TEST_F(MenuTest, AStatusLeftForTheLoginScreenStaysThirtySecondsUnlessItIsTheDisconnection) {
    plat::SetTestClock(1000);
    const struct {
        int text;
        bool kept;
    } cases[] = {{162, true}, {143, false}};
    for (const auto& c : cases) {
        EndMenu();
        std::snprintf(LoginStatusText[0], kLoginStatusSize, "%s", GetText(c.text));
        MenuState = 3;
        InitMenu();
        EXPECT_EQ(LoginStatusText[0][0] != 0, c.kept) << c.text;
    }
    // This checks the state after the second case, where InitMenu cleared the text and so started
    // no timer.
    EXPECT_EQ(LoginStatusDuration, 0.0f);
    EndMenu();
    std::snprintf(LoginStatusText[0], kLoginStatusSize, "%s", GetText(162));
    InitMenu();
    EXPECT_EQ(LoginStatusDuration, 30000.0f);
    // The test clock moves by these steps alone: at 29 seconds the text is still there, at 31 it
    // has passed its 30 and is emptied.
    plat::AdvanceTestClock(29000);
    MenuFrame();
    EXPECT_STREQ(LoginStatusText[0], GetText(162));
    plat::AdvanceTestClock(2000);
    MenuFrame();
    EXPECT_STREQ(LoginStatusText[0], "");
}

std::string Credits(const std::string& lines) {
    // The section opens with two button layouts of four lines each, and the credit lines follow.
    // That is why the tests below expect two buttons.
    return "[CREDITS]\r\nVolver\r\n320\r\n440\r\n1\r\nTitulo\r\n320\r\n100\r\n1\r\n" + lines;
}

TEST_F(MenuTest, CreditLinesBecomeLabelsHeadingsAndGaps) {
    struct Case {
        std::string file;
        std::vector<std::pair<std::string, int>> labels;  // text and y
        int height;
    };
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "linea\r\n";
    // A text line or heading takes 20 pixels, a gap 15, and 15 more are added at the end. In the
    // first case the lines stand at 0 and 20, the gap runs from 40 to 55, the text ends at 75 and
    // the height is 90. Capitals are made of ASCII letters alone, so the accented \xe1 stays as it
    // is.
    const Case cases[] = {
        {Credits("#Titulo\r\n&abc\xe1\r\n|\r\ntexto\r\n"), {{"Titulo", 0}, {"ABC\xe1", 20}, {"texto", 55}}, 90},
        {Credits("|\r\n|\r\n"), {}, 45},  // only gaps: an empty column
        {"", {}, 15},                         // no file: the buttons at 0,0 and no lines
    };
    for (const Case& c : cases) {
        Write("DATA/CONFIG/LANGUAGES/ES_Lan_Credits.Ini", c.file);
        MenuState = 1;
        InitMenu();
        ASSERT_EQ(CreditLabels.size(), c.labels.size()) << c.file;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_STREQ(CreditLabels[i].text.Text(), c.labels[i].first.c_str());
            EXPECT_EQ(CreditLabels[i].y, c.labels[i].second);
        }
        EXPECT_EQ(CreditsHeight, c.height);
        EXPECT_EQ(MenuButtonCount, 2u);
        EndMenu();
        EXPECT_TRUE(CreditLabels.empty());
    }
    // A section longer than the reader's buffer keeps what fits.
    Write("DATA/CONFIG/LANGUAGES/ES_Lan_Credits.Ini", Credits(many));
    MenuState = 1;
    InitMenu();
    // Each line takes 6 bytes in the buffer with its closing zero, so these limits stand for
    // roughly 6000 to 10200 bytes, well under the 18000 that the 3000 lines would need.
    EXPECT_GT(CreditLabels.size(), 1000u);
    EXPECT_LT(CreditLabels.size(), 1700u);
}

TEST_F(MenuTest, TheCreditsClimbWrapAndFollowAFlick) {
    Write("DATA/CONFIG/LANGUAGES/ES_Lan_Credits.Ini", Credits("#Uno\r\nDos\r\n"));
    plat::SetTestClock(1000);
    MenuState = 1;
    InitMenu();
    ASSERT_EQ(CreditsHeight, 55);
    EXPECT_EQ(CreditsScroll, 480.0f);
    plat::AdvanceTestClock(1000);
    MenuFrame();
    EXPECT_FLOAT_EQ(CreditsScroll, 450.0f) << "30 pixels a second";

    // With a height of 55 this puts the column's lower end at 118, 16 above the limit of 134. The
    // clock stands still from here on, so the steady climb adds nothing and the new position comes
    // from the wrap alone. Both wraps land 10 pixels beyond the opposite limit: 480 + 10 and 134 -
    // 55 - 10.
    CreditsScroll = 134 - 55 - 16;  // above the top: starts again below
    MenuFrame();
    EXPECT_FLOAT_EQ(CreditsScroll, 490.0f);
    CreditsScroll = 496;  // dragged off the bottom: just above the top
    MenuFrame();
    EXPECT_FLOAT_EQ(CreditsScroll, 134.0f - 55 - 10);

    CreditsScroll = 300;
    // The flick first fades by 2 percent and is then subtracted from the scroll: -1 becomes -0.98,
    // and 300 + 0.98 gives 300.98. A negative flick therefore moves the column down. One as small
    // as 0.01 is set to exactly zero, so the fading comes to an end.
    CreditsFling = -1.0f;
    MenuFrame();
    EXPECT_FLOAT_EQ(CreditsFling, -0.98f);
    EXPECT_FLOAT_EQ(CreditsScroll, 300.98f) << "the flick runs the column backwards";
    CreditsFling = 0.01f;
    MenuFrame();
    EXPECT_EQ(CreditsFling, 0.0f);

    // A drag: the column follows the pointer; letting go flicks.
    CreditsScroll = 300;
    MoveMouse(300, 250);
    LeftButton(true);
    MenuFrame();
    // The anchor is the pointer's y minus the scroll, 250 - 300. While the button is held the
    // scroll is the pointer minus the anchor, so at 290 it becomes 290 + 50 = 340.
    EXPECT_EQ(CreditsDragAnchor, -50);
    MoveMouse(300, 290);
    MenuFrame();
    EXPECT_FLOAT_EQ(CreditsScroll, 340.0f);
    MoveMouse(300, 330);
    LeftButton(false);
    MenuFrame();
    // The pointer went from 290 to 330, and (290 - 330) / 4 is -10. The minus sign keeps the
    // column moving the way the hand did, and the fading has not yet begun in this frame.
    EXPECT_FLOAT_EQ(CreditsFling, -10.0f) << "a quarter of the last frame's movement";

    Press(VK_ESCAPE);
    EXPECT_EQ(MenuState, 0u);
}

// A press on an option's sub-button, or on a screen button.
void PressOption(int entry, int button) {
    HoveredOption = entry;
    HoveredOptionButton = button;
    HoveredButton = -1;
    MouseState.LeftDown = MouseState.LeftClick = 1;
    OnOptionsClick();
    MouseState.LeftDown = 0;
}
void PressScreenButton(int button) {
    HoveredOption = -1;
    HoveredButton = button;
    MouseState.LeftDown = MouseState.LeftClick = 1;
    OnOptionsClick();
    MouseState.LeftDown = 0;
}

TEST_F(MenuTest, OptionsToggleStepAndWriteOnlyWhatChanged) {
    // The client's values and the defaults differ on purpose, 0 against 1 and 2 against 0, so that
    // loading one in place of the other shows. Both files must exist before InitMenu reads them.
    Write("Vornhal.INI", "[SoundFlags]\r\nMusica=1\r\n[2DFlags]\r\nSombraTextos=0\r\n[3DFlags]\r\nGameLOD=2\r\nMipMapping=7\r\n");
    Write("DATA/CONFIG/Default.INI", "[2DFlags]\r\nSombraTextos=1\r\n[3DFlags]\r\nGameLOD=0\r\n");
    MenuState = 4;
    InitMenu();
    ASSERT_EQ(MenuButtonCount, 7u);
    for (int i = 0; i < kOptionEntryMax; ++i)
        EXPECT_EQ(OptionEntries[i].kind, (i == 7 || i == 8 || i == 13) ? 2u : 1u) << i;
    EXPECT_STREQ(OptionEntries[0].buttons[0].text.Text(), GetText(697));
    EXPECT_EQ(OptionEntries[0].buttons[1].state, 3) << "Musica=1 shows its mark";
    EXPECT_EQ(OptionEntries[7].values, (std::vector<std::string>{GetText(709), GetText(710), GetText(711)}));
    EXPECT_STREQ(OptionEntries[7].buttons[0].text.Text(), GetText(711));
    EXPECT_STREQ(OptionEntries[13].buttons[0].text.Text(), GetText(715)) << "a value past the texts shows the first";
    EXPECT_EQ(OptionEntries[13].locked, 1) << "without ALTERNATIVE_DEPTH";

    PressOption(0, 1);
    PressOption(0, 1);  // twice: unchanged
    PressOption(4, 1);  // SombraTextos 0 -> 1
    // Sub-button 2 steps forward and 1 steps back through the three values, wrapping at both ends.
    // The walk 2, 0, 2, 1 ends on a value that is neither the stored one nor the default.
    PressOption(7, 2);  // 2 -> 0 (wraps)
    EXPECT_EQ(OptionEntries[7].value, 0);
    PressOption(7, 1);  // 0 -> 2 (wraps)
    PressOption(7, 1);  // 2 -> 1
    EXPECT_STREQ(OptionEntries[7].buttons[0].text.Text(), GetText(710));
    const std::string before = video_->folder().Read("Vornhal.INI");
    PressScreenButton(1);  // accept
    EXPECT_EQ(MenuState, 0u);
    const std::string after = video_->folder().Read("Vornhal.INI");
    EXPECT_NE(after.find("Musica=1"), std::string::npos);
    EXPECT_NE(after.find("SombraTextos=1"), std::string::npos);
    EXPECT_NE(after.find("GameLOD=1"), std::string::npos);
    EXPECT_EQ(GameLOD, 1) << "applied at once";
    EXPECT_EQ(after.find("Ambiente"), std::string::npos) << "unchanged entries are not written";

    // Defaults, then back: nothing written.
    MenuSetState(4, 1);
    PressScreenButton(3);
    EXPECT_EQ(OptionEntries[4].value, 1);
    EXPECT_EQ(OptionEntries[7].value, 0);
    PressScreenButton(2);
    EXPECT_EQ(video_->folder().Read("Vornhal.INI"), after);
    EXPECT_NE(before, after);
}

// A box ticked with the mouse, then a screen button clicked with the pointer
// gone straight there from the box: the button acts at once, and the box keeps
// its new value.
TEST_F(MenuTest, AScreenButtonClickedRightAfterABoxActsOnTheFirstClick) {
    struct Case {
        int button;
        const char* written;  // what the client ini says of the box afterwards
    };
    // The box goes from 1 to 0 in both cases. Going back leaves the 1 in the file, accepting
    // writes the 0. The file is rewritten for each case, so neither depends on the other.
    const Case cases[] = {{2, "Musica=1"}, {1, "Musica=0"}};  // back, accept
    for (const Case& c : cases) {
        Write("Vornhal.INI", "[SoundFlags]\r\nMusica=1\r\n");
        MenuState = 4;
        InitMenu();
        const CheckButton& mark = OptionEntries[0].buttons[1];
        MoveMouse(mark.x + mark.width / 2, mark.y + mark.height / 2);
        MenuFrame();
        LeftButton(true);
        MenuFrame();
        LeftButton(false);
        MenuFrame();
        ASSERT_EQ(OptionEntries[0].value, 0) << "the box was unticked";
        ClickButton(c.button);
        // ClickButton ends with the release still to be handled, and this frame takes it.
        MenuFrame();
        EXPECT_EQ(MenuState, 0u) << "button " << c.button << " went back to the main menu";
        EXPECT_NE(video_->folder().Read("Vornhal.INI").find(c.written), std::string::npos) << "button " << c.button;
        EndMenu();
    }
}

TEST_F(MenuTest, BrokenOptionSectionsFallBackOrEndTheGame) {
    // The sample's other sections are kept, so the options screen still finds its own buttons and
    // just the option entries are replaced.
    const std::string screen = SampleMenuIni().substr(0, SampleMenuIni().find("[OPCIONES]"));
    const std::string yesNo = "S/N\r\nSoundFlags\r\nFX\r\nx\r\n90\r\n100\r\nx\r\n120\r\n100\r\n0\r\n";
    auto list = [](int count) {
        std::string s = "ELEC\r\n3DFlags\r\nGameLOD\r\nflecha_izq.pcx\r\n350\r\n100\r\nflecha_der.pcx\r\n560\r\n100\r\n" +
                        std::to_string(count) + "\r\n";
        for (int i = 0; i < count && i < 50; ++i) s += "v\r\n";
        return s + "463\r\n100\r\n1\r\n";
    };
    std::string many = "[OPCIONES]\r\n";
    for (int i = 0; i < 7; ++i) many += yesNo;
    // The list stands at index 7, a place that has texts for a list's values. With 7 entries
    // before it and 12 after there are 20, of which 15 are read. Reaching 15 also shows that the 8
    // surplus values were read past: had they been left, the next tag would have been "v" and
    // reading would have stopped at 8 entries.
    many += list(40);
    for (int i = 0; i < 12; ++i) many += yesNo;
    struct Case {
        std::string opciones;
        int entries;
    };
    const Case cases[] = {
        {"[OPCIONES]\r\n" + yesNo + "OTRA\r\n" + yesNo, 1},  // reading stops at another tag
        {"", 0},                                              // no section
        {many, 15},                                           // at most 15; a list of 40 values keeps 32
    };
    for (const Case& c : cases) {
        Write("DATA/CONFIG/Menu2.INI", screen + c.opciones);
        MenuState = 4;
        InitMenu();
        int entries = 0;
        for (const OptionEntry& e : OptionEntries) entries += e.kind != 0;
        EXPECT_EQ(entries, c.entries);
        EXPECT_LE(OptionEntries[7].values.size(), static_cast<std::size_t>(kOptionValueMax));
        EndMenu();
    }
    // In this style the child process runs the test again from its start up to the exit check, so
    // it writes its own files. InitMenu ends the child and never runs in the parent, where
    // MenuState stays 4 for the second check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the list comes first, at index 0, where there are no texts for its values, and InitMenu
    // ends the client with a message.
    Write("DATA/CONFIG/Menu2.INI", screen + "[OPCIONES]\r\n" + list(2));
    MenuState = 4;
    EXPECT_EXIT(InitMenu(), ::testing::ExitedWithCode(1), "Failed captioning options");
    std::string badArrow = "[OPCIONES]\r\n";
    // Seven yes/no entries put the list at index 7, where its texts are found, so that the arrow's
    // picture is what fails. The 14 characters replaced are the length of the right arrow's file
    // name.
    for (int i = 0; i < 7; ++i) badArrow += yesNo;
    std::string arrow = list(2);
    arrow.replace(arrow.find("flecha_der.pcx"), 14, "..\\..\\nada.pcx");
    Write("DATA/CONFIG/Menu2.INI", screen + badArrow + arrow);
    EXPECT_EXIT(InitMenu(), ::testing::ExitedWithCode(1), "nada.pcx");
}

TEST_F(MenuTest, AMissingBackgroundEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The folder belongs to the test's own game folder. MenuState is 0 from SetUp, so the main
    // menu's background is the picture InitMenu asks for, and the message must name it.
    std::filesystem::remove_all(video_->folder().game() / "DATA" / "MENU" / "Principal");
    EXPECT_EXIT(InitMenu(), ::testing::ExitedWithCode(1), "Menu Principal.pcx");
}

}  // namespace

// Console commands on the sample folder's command words: every command from a
// typed line and the start-up file's refusals, aliases and variables, the
// ignore list in "Ignore.Dat", screenshots, Spanish dates and long lines.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/kernel/config.h"
#include "client/services/log.h"
#include "client/services/textfile.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/world/entity.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/cp1252.h"
#include "sample_game.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

// Binary mode keeps the bytes as stored, which the bitmap and ignore-file comparisons depend on. A
// file that cannot be opened gives an empty string, so a missing file shows up as a failed
// expectation in the caller.
std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The console keeps its aliases, variables, macros, ignore list and command table in globals. The
// fixture therefore fills the table before each test and clears what the commands may have changed
// afterwards, so that no test sees another's state.
class ConsoleTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        const std::string words = ReadHost(SourceFolder() / "tools/sample-game/texts/ES_Lan_Console.txt");
        // The word list is converted to Windows-1252 on its way into the game folder, the encoding
        // the expected chat texts use. It has to be there before LoadConsoleCommands runs. The
        // chat window comes last and must be open for NewChatLines to find its list box.
        Write("DATA/CONFIG/LANGUAGES/ES_Lan_Console.txt", plat::Utf8ToCp1252(words));
        LoadConsoleCommands();
        CreateConsoleWin();
        OpenChatWin();
    }
    void TearDown() override {
        FreeConsoleCommands();
        ConsoleAliases.clear();
        ConsoleVariables.clear();
        FreeIgnoreList();
        NetDebugLevel = 0;
        // The row "/debuglog 0" switches the log off, and "/zrndebuglevel 2" raises the network
        // level; both outlive the test unless they are put back here.
        LogSwitches.enabled = 1;
        for (std::string& m : FKeyMacros) m.clear();
        MSG msg;
        // Drains the message queue, since a quit message or a posted console line left in it would
        // be picked up by the next test's pump.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        WindowSetTest::TearDown();
    }
    // The chat window's lines printed since the last call.
    std::vector<std::string> NewChatLines() {
        // Walks the list box from its head and copies the items whose index is at or past seen_,
        // then remembers the new length. With 5 lines seen and 7 present, the items at 5 and 6 are
        // returned. This relies on lines being added at the tail and none being taken from the
        // head in between.
        std::vector<std::string> lines;
        ListBox* lb = FindWin(2)->listBoxes;
        int index = 0;
        for (ListBoxItem* item = lb->items; item; item = item->next, ++index)
            if (index >= seen_) lines.emplace_back(reinterpret_cast<const char*>(item->data));
        seen_ = index;
        return lines;
    }
    // Reading uses the lines up: a second call returns just what was printed after the first.
    // Tests call it after each step so that old output cannot satisfy a later search.
    std::string NewChat() {
        std::string all;
        for (const std::string& line : NewChatLines()) all += line + "\n";
        return all;
    }
    int seen_ = 0;
};

// The cases name a command by its sample word; the expected text is a part of
// the chat lines it prints (in Windows-1252), empty when it prints none there.
struct CommandCase {
    // The line exactly as a player would type it, slash included.
    const char* line;
    const char* shows;
};

// The rows run in order in one session and build on each other. "/macros" finds the F5 text set
// one row earlier, the second "/ignorar Pepe" lifts the first, and "/ignorados" is asked once with
// two names and once after "/olvidar". Moving a row can break a later one. Some literals are
// split, as in "tel\xE9" "fono", because a hex escape would otherwise swallow the following f or a
// as another digit.
const CommandCase kTypedCommands[] = {
    {"/ayuda", "#f/ignorar /bloquear"},
    {"/me", "Uso: /me <texto>"},
    {"/alias", "Uso: /alias <nombre> <texto>"},
    {"/alias hola /eco hola mundo", "Alias guardado."},
    {"/eco uno dos  tres", "uno dos  tres"},
    {"/decir", "Uso: /decir <texto>   (por ejemplo: /decir hola a todos)"},
    {"/decir hola sala", "[T\xFA] #ahola sala"},
    {"/privado Ana hola", "Necesitas un tel\xE9" "fono"},
    {"/gritar hola", "Necesitas un meg\xE1" "fono"},
    {"/clan", "Uso: /clan <texto para el clan>"},
    {"/clan hola a todos", "[Clan] #ahola a todos"},
    {"/servidor", "Uso: /servidor <texto>"},
    {"/quien", "Uso: /quien <nombre>"},
    {"/reservada67", ""},
    {"/raw", "Uso: /raw <orden para el servidor>"},
    {"/raw goto 3", "RawCommand> #nGOTO 3"},
    {"/macro", "Uso: /macro <tecla F1..F12 o SF1..SF12> <texto>"},
    {"/macro F5 hola a todos", ""},
    {"/macros", "F5"},
    {"/captura", "Captura de pantalla guardada."},
    {"/hora", "Son las "},
    {"/amigo Nadie", "Nadie #ano est\xE1 en esta sala."},
    {"/seguir", "Uso: /seguir <nombre>"},
    {"/unirse", "Ahora no puedes saquear."},  // loots the nearest corpse, in the world only
    {"/notas una nota", "Nota guardada en notas.txt"},
    {"/gracias", ""},
    {"/saludo Nadie", "Nadie #ano est\xE1 en esta sala."},
    {"/ignorar", "Uso: /ignorar <nombre>"},
    {"/ignorar Pepe", "Ahora ignoras a #aPepe."},
    {"/bloquear Ana", "Bloqueas a #aAna."},
    {"/ignorados", "Ignorados: #aPepe, Ana (bloqueado)."},
    {"/ignorar Pepe", "Ya no ignoras a #aPepe."},
    {"/apellido", "Uso: /apellido <apellido>"},
    {"/esconderse", "No puedes esconderte aqu\xED."},
    {"/olvidar", "Lista de ignorados vac\xED" "a."},
    {"/ignorados", "No ignoras a nadie."},
    {"/repetir", "Este comando s\xF3lo funciona dentro de una pelea."},
    {"/debuglog", "DebugLog is"},
    {"/debuglog 0", "DebugLog est\xE1 #dOFF."},
    {"/var", "Uso: /var <nombre> [valor]"},
    {"/var nivel", "No existe esa variable."},
    {"/vars", "No hay variables."},
    {"/var nivel 7", ""},
    {"/vars", "Variables:"},
    {"/claninfo", "No perteneces a ning\xFAn clan."},
    {"/integridad", "S\xF3lo dentro del mundo."},
    {"/zrndebuglevel 4", "Sintax: ZRNDebugLevel 0|1|2|3"},
    {"/zrndebuglevel 2", "ZRNDebugLevel is now #r2"},
    {"/nada", "Orden desconocida: #a/nada"},
    {"/", "Orden desconocida: #a/"},
};

TEST_F(ConsoleTest, EveryCommandFromATypedLine) {
    for (const CommandCase& c : kTypedCommands) {
        // The result 1 means the line was consumed as a command, which also holds for an unknown
        // word such as "/nada" and for a bare slash.
        EXPECT_EQ(ExecuteConsoleCommand(c.line, 0), 1) << c.line;
        const std::string shown = NewChat();
        // An empty expectation is strict: the command must print nothing at all, rather than print
        // anything it likes.
        if (*c.shows)
            EXPECT_NE(shown.find(c.shows), std::string::npos) << c.line << " printed:\n" << shown;
        else
            EXPECT_EQ(shown, "") << c.line;
    }
    // What the commands left behind.
    char* alias = ExpandAlias("HOLA");
    // The alias was stored as "hola" and is asked for as "HOLA", so the lookup ignores case. The
    // returned text is an allocated copy that the caller has to free.
    ASSERT_NE(alias, nullptr);
    EXPECT_STREQ(alias, "/eco hola mundo");
    std::free(alias);
    // Macro slots count from zero, so F5 is slot 4.
    EXPECT_EQ(FKeyMacros[4], "hola a todos");
    EXPECT_EQ(FindVariable("nivel")->value, 7);
    EXPECT_EQ(NetDebugLevel, 2);
    // Ana was blocked earlier in the table, and "/olvidar" emptied the list afterwards.
    EXPECT_FALSE(IsPlayerIgnored("ana", false));
    EXPECT_NE(ReadHost("notas.txt").find("una nota"), std::string::npos);
    EXPECT_NE(ReadHost("logchat.txt").find("hola sala"), std::string::npos);
    // The test's folder held no screenshot before "/captura", so that one received the first
    // number.
    EXPECT_TRUE(std::filesystem::exists("vornhal01.bmp"));
    // A line that is no command is the caller's to send as chat.
    EXPECT_EQ(ExecuteConsoleCommand("hola a todos", 0), 0);
}

// Removal ignores case like lookup does, reports whether something was removed, and leaves the
// other entries in place. A null name counts as not found.
TEST_F(ConsoleTest, AliasesAndVariablesAreRemovedByName) {
    SetAlias("uno", "/eco 1");
    SetAlias("dos", "/eco 2");
    SetVariable("vida", 3);
    SetVariable("oro", 9);
    EXPECT_TRUE(RemoveAlias("UNO"));
    EXPECT_FALSE(RemoveAlias("uno")) << "already gone";
    EXPECT_FALSE(RemoveAlias(nullptr));
    EXPECT_EQ(ExpandAlias("uno"), nullptr);
    char* dos = ExpandAlias("dos");
    ASSERT_NE(dos, nullptr);
    std::free(dos);
    EXPECT_TRUE(RemoveVariable("Vida"));
    EXPECT_FALSE(RemoveVariable("vida"));
    EXPECT_EQ(FindVariable("vida"), nullptr);
    EXPECT_EQ(FindVariable("oro")->value, 9);
    FreeAliases();
    FreeVariables();
    EXPECT_TRUE(ConsoleAliases.empty());
    EXPECT_TRUE(ConsoleVariables.empty());
    // The command still has to work on the emptied list and say so.
    ExecuteConsoleCommand("/vars", 0);
    EXPECT_NE(NewChat().find("No hay variables."), std::string::npos);
}

// The cases form one story: each changes the clan record or the player's state left by the case
// before, then gives the same command. The refusals come first, and the packet count shows that
// nothing is sent until the player stands still in a place that allows hiding.
TEST_F(ConsoleTest, TheHideCommandFollowsTheRecordAndTheOwnState) {
    // Static, so that the hook's lambda can reach it without a capture. It survives a repeated run
    // of the test, hence the clear.
    static std::vector<WORD> sent;
    sent.clear();
    GamePacketSinkHook = [](UINT, WORD type, const BYTE*, std::size_t) { sent.push_back(type); };
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    std::snprintf(ClanName, sizeof ClanName, "%s", "Lobos");
    ClientCharacter[81] = 7;  // a clan id
    // Writes a 16-bit value into the clan record, low byte first. For -1 both bytes become 0xFF,
    // for 1 they become 1 and 0.
    auto field = [](int value) {
        ClientCharacter[334] = static_cast<BYTE>(value);
        ClientCharacter[335] = static_cast<BYTE>(value >> 8);
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* shows;
        std::size_t sentAfter;
    } cases[] = {
        {"a group that may not hide", [&] { field(-1); }, "eres de #aLOBOS.", 0},
        {"no hiding here", [&] { field(0); }, "No puedes esconderte aqu\xED.", 0},
        {"no own character", [&] { field(1); }, "Tienes que estar quieto", 0},
        {"walking",
         [] {
             // From here on there is an own character. A failed assertion inside this lambda
             // leaves just the lambda, and the loop would go on to the next step.
             ClientEntity = MemNew<ENTITY>("test", __LINE__);
             ASSERT_NE(AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr), nullptr);
             ClientEntity->Status = WALK;
         },
         "Tienes que estar quieto", 0},
        {"already hidden",
         [] {
             // Standing is no longer the obstacle, so the refusal must come from the player's
             // status. The next case sets that status back to 0 and the command goes through.
             ClientEntity->Status = STOP;
             ClientPlayerCom->player->status = 25;
         },
         "Ya est\xE1s en un escondite...", 0},
        {"standing still", [] { ClientPlayerCom->player->status = 0; }, "Buscas un escondite...", 1},
        {"again at once", [] {}, "Espera un poco", 1},
    };
    for (const Case& c : cases) {
        c.before();
        EXPECT_EQ(ExecuteConsoleCommand("/esconderse", 0), 1) << c.what;
        const std::string shown = NewChat();
        EXPECT_NE(shown.find(c.shows), std::string::npos) << c.what << " printed:\n" << shown;
        // The count is a running total. It rises to 1 when the command is accepted and must still
        // be 1 after the immediate repeat, which is answered with a request to wait.
        EXPECT_EQ(sent.size(), c.sentAfter) << c.what;
    }
    EXPECT_EQ(sent.back(), 226);
    RemoveAllPlayerComs();
    ClanName[0] = 0;
    std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    // The hook is global and would go on recording packets of later tests.
    GamePacketSinkHook = nullptr;
}

// Quitting has two effects to check: the game status changes at once, and a quit message waits in
// the queue for the frame loop.
TEST_F(ConsoleTest, TheQuitCommandEndsTheGame) {
    game_status = MENU;
    ExecuteConsoleCommand("/salir", 0);
    EXPECT_EQ(game_status, SALIR_DE_JUEGO);
    MSG msg{};
    // Collected over the whole queue, because other messages may stand before or after the quit
    // message.
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
    EXPECT_TRUE(quit) << "the running screen's frame loop ends";
}

// The start-up file's lines run one per message, marked as its own: the
// commands it may not give are refused with text 984, the others run.
TEST_F(ConsoleTest, AutoexecLinesRunAndItsRefusedCommandsAreSaid) {
    // The file mixes a comment, an empty line and runs of blanks with real commands. The blanks
    // around the alias name must not end up in its text, which is checked below as "/decir hola".
    Write("DATA/CONFIG/autoexec.txt",
          "// comentario\r\n"
          "/alias   saludos  /decir hola\r\n"
          "\r\n"
          "/var bienvenida 1\r\n"
          "/raw goto 1\r\n"
          "/servidor texto\r\n"
          "/quien Ana\r\n"
          "/eco ya\r\n");
    // The lines reach the window through the network library's post.
    ASSERT_NE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(MainWindow)), 0u);
    // This call announces the file in the chat but leaves its lines as posted messages. They are
    // carried out by the Pump below, which is why the chat is read once before it and once after.
    RunAutoexec();
    EXPECT_NE(NewChat().find("Ejecutado: DATA\\CONFIG\\AUTOEXEC.TXT"), std::string::npos);
    Pump();
    const std::string shown = NewChat();
    char* alias = ExpandAlias("saludos");
    ASSERT_NE(alias, nullptr);
    EXPECT_STREQ(alias, "/decir hola");
    std::free(alias);
    ASSERT_NE(FindVariable("bienvenida"), nullptr);
    EXPECT_EQ(FindVariable("bienvenida")->value, 1);
    for (const char* refused : {"/raw", "/servidor", "/quien"})
        EXPECT_NE(shown.find(std::string("AUTOEXEC.TXT: #a") + refused), std::string::npos) << refused << "\n" << shown;
    // The refused "/raw goto 1" must not have been run as well; its handler would have printed
    // this word.
    EXPECT_EQ(shown.find("RawCommand"), std::string::npos);
    EXPECT_NE(shown.find("ya"), std::string::npos);
    // The network library was started by this test alone, so it is shut down here too.
    NetworkCommand(NETCMD_SHUTDOWN);
}

TEST_F(ConsoleTest, AMissingAutoexecOnlyWarns) {
    RunAutoexec();
    // Pumping shows that no line was posted either. The chat stays empty, without even the
    // announcement an existing file gets.
    Pump();
    EXPECT_EQ(NewChat(), "");
}

// A line far longer than the command buffer is cut, not overrun.
TEST_F(ConsoleTest, LongLinesAreCut) {
    // The x's are counted over all new chat lines, as the text may be spread over several. The
    // lower bound shows that a good part of the word arrived, the upper one that it was cut to
    // less than the console's line size.
    const std::string longWord = "/eco " + std::string(3000, 'x');
    EXPECT_EQ(ExecuteConsoleCommand(longWord.c_str(), 0), 1);
    const std::vector<std::string> lines = NewChatLines();
    std::size_t xs = 0;
    for (const std::string& l : lines) xs += std::count(l.begin(), l.end(), 'x');
    EXPECT_GT(xs, 400u);
    EXPECT_LT(xs, static_cast<std::size_t>(kConsoleLineSize));
}

// The index is the command's rank in the loaded word file, with 0 for a word not found. A word
// without its slash is not found either.
TEST_F(ConsoleTest, CommandWordsAreFoundByTheirLinesRank) {
    struct Word {
        const char* word;
        int index;
    };
    for (const Word& w : {Word{"/ayuda", 1}, Word{"/HELP", 2}, Word{"/salir", 21}, Word{"/debuglog", 75},
                          Word{"/zrndebuglevel", 84}, Word{"/nada", 0}, Word{"ayuda", 0}})
        EXPECT_EQ(FindConsoleCommand(w.word), w.index) << w.word;
    // Three kinds of answer let a caller tell chat from a mistyped command: 0 for a line without a
    // slash, -1 for an unknown slash word, and otherwise the command's index. Just the first word
    // counts, so "/eco a b" gives 5.
    EXPECT_EQ(IsConsoleCommand("hola"), 0);
    EXPECT_EQ(IsConsoleCommand("/hola"), -1);
    EXPECT_EQ(IsConsoleCommand("/eco a b"), 5);
}

// ---- Screenshots --------------------------------------------------------------------------------

TEST_F(ConsoleTest, ScreenshotsAreNumberedAfterThoseThere) {
    // The argument counts from zero and the name from one, padded to two digits: 2 gives 03 and 13
    // gives 14.
    EXPECT_EQ(ScreenshotName(2), "vornhal03.bmp");
    EXPECT_EQ(ScreenshotName(8), "vornhal09.bmp");
    EXPECT_EQ(ScreenshotName(13), "vornhal14.bmp");
    Write("vornhal01.bmp", "x");
    // The second taken name is in capitals, so the search for a free number must ignore case to
    // arrive at 03.
    Write("VORNHAL02.BMP", "x");
    TakeScreenshot();
    EXPECT_TRUE(std::filesystem::exists("vornhal03.bmp"));
}

TEST_F(ConsoleTest, TheScreenshotsPixelsAreTheBackBuffers) {
    // Bands of colours with every channel's extremes.
    const WORD colours[] = {Rgb16(255, 0, 0), Rgb16(0, 255, 0), Rgb16(0, 0, 255), Rgb16(255, 255, 255),
                            Rgb16(8, 4, 8),   Rgb16(128, 64, 200), 0};
    // Seven bands of 70 rows make 490, so the last one, starting at row 420, shows just 60 rows on
    // the 480-row screen.
    for (int band = 0; band < 7; ++band) FillRect(BackBlock->surface, 0, band * 70, 640, 70, colours[band]);
    // A narrow upright stripe across the bands makes a sideways shift visible, which bands of one
    // colour would hide. Its blue channel is zero, so swapped red and blue show as well.
    FillRect(BackBlock->surface, 100, 0, 3, 480, Rgb16(250, 250, 0));
    TakeScreenshot();
    const std::string bmp = ReadHost("vornhal01.bmp");
    // A bitmap file's two headers take 54 bytes together; anything shorter has no pixels, and the
    // reads below would run past the string.
    ASSERT_GT(bmp.size(), 54u);
    // Puts four bytes together, lowest first. The casts to unsigned char keep bytes from 0x80 up
    // from being sign-extended into the higher ones.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at]) |
                                          static_cast<unsigned char>(bmp[at + 1]) << 8 |
                                          static_cast<unsigned char>(bmp[at + 2]) << 16 |
                                          static_cast<unsigned char>(bmp[at + 3]) << 24);
    };
    const std::uint32_t offset = u32(10), width = u32(18), height = u32(22);
    ASSERT_EQ(width, 640u);
    ASSERT_EQ(height, 480u);
    // Bitmap rows are padded to a multiple of four bytes. At 640 pixels a row takes 1920, which
    // already is one.
    const std::size_t pitch = (width * 3 + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + pitch * height);
    // Mismatches are counted and checked once, since an expectation per pixel could print 307200
    // failures.
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::size_t at = offset + (479 - y) * pitch + x * 3;  // bottom-up rows of B, G, R
            const int b = static_cast<unsigned char>(bmp[at]), g = static_cast<unsigned char>(bmp[at + 1]),
                      r = static_cast<unsigned char>(bmp[at + 2]);
            const WORD p = PixelOf(BackBlock, x, y);
            // The screen has 5, 6 and 5 bits per channel, so the file's 8-bit values are compared
            // without their low bits. A red of 8 and a green of 4 both reduce to 1.
            differing += (r >> 3) != (p >> 11) || (g >> 2) != ((p >> 5) & 63) || (b >> 3) != (p & 31);
        }
    EXPECT_EQ(differing, 0);
}

// ---- Ignore list --------------------------------------------------------------------------------

std::string IgnoreFile(std::uint32_t count, std::initializer_list<std::pair<std::string, int>> entries) {
    // Builds the file's layout by hand: a four-byte count, then for each entry a length that
    // includes the terminator, the nick, a zero and the flag. Ana with flag 1 becomes 4, "Ana", 0,
    // 1. The count is given separately so that it can disagree with the entries.
    std::string bytes(reinterpret_cast<const char*>(&count), 4);
    for (const auto& [nick, flag] : entries) {
        bytes += static_cast<char>(nick.size() + 1);
        bytes += nick;
        bytes += '\0';
        bytes += static_cast<char>(flag);
    }
    return bytes;
}

TEST_F(ConsoleTest, TheIgnoreListIsWrittenWholeAndReadBack) {
    AddIgnored("Pepe", 1);
    AddIgnored("Ana", 2);
    AddIgnored("PEPE", 2);  // the same nick, a new flag
    // The repeated nick updates the entry it finds: position and first spelling stay, the flag
    // changes. The file is compared after each step because it must follow the list without a
    // separate save.
    EXPECT_EQ(ReadHost("Ignore.Dat"), IgnoreFile(2, {{"Pepe", 2}, {"Ana", 2}}));
    RemoveIgnored("pepe");
    EXPECT_EQ(ReadHost("Ignore.Dat"), IgnoreFile(1, {{"Ana", 2}}));
    EXPECT_TRUE(IsPlayerIgnored("ANA", false));
    EXPECT_FALSE(IsPlayerIgnored("Ana", true)) << "only flag 1 asked for";
}

struct IgnoreFileCase {
    const char* what;
    // The raw file content, which may break off anywhere.
    std::string bytes;
    std::vector<std::string> nicks;
};

TEST_F(ConsoleTest, TheIgnoreFileIsReadNoFurtherThanItGoes) {
    // Reading stops at the first entry that is not complete and keeps those before it. The cut
    // nick claims 9 bytes and has 2. The entry for Luis has its terminator but no flag, and the
    // explicit length 6 is needed there to keep the zero byte in the string.
    const IgnoreFileCase cases[] = {
        {"a count far above the entries", IgnoreFile(0xFFFFFFFFu, {{"Ana", 1}, {"Luis", 2}}), {"Ana", "Luis"}},
        {"fewer entries than there are", IgnoreFile(1, {{"Ana", 1}, {"Luis", 2}}), {"Ana"}},
        {"an empty string ends the list", IgnoreFile(3, {{"Ana", 1}, {"", 1}, {"Luis", 1}}), {"Ana"}},
        {"an entry cut in its nick", IgnoreFile(2, {{"Ana", 1}}) + std::string("\x09Lu", 3), {"Ana"}},
        {"an entry without its flag", IgnoreFile(2, {{"Ana", 1}}) + std::string("\x05Luis\0", 6), {"Ana"}},
        {"a short count", std::string("\x02\x00", 2), {}},
        {"an empty file", "", {}},
    };
    for (const IgnoreFileCase& c : cases) {
        Write("Ignore.Dat", c.bytes);
        // Loading replaces the list of the previous case; appended names would show in the
        // comparison.
        LoadIgnoreList();
        std::vector<std::string> nicks;
        for (const IgnoredNick& n : IgnoreList) nicks.push_back(n.nick);
        EXPECT_EQ(nicks, c.nicks) << c.what;
    }
    std::filesystem::remove("Ignore.Dat");
    LoadIgnoreList();
    EXPECT_TRUE(IgnoreList.empty()) << "no file: an empty list";
}

// ---- Dates ------------------------------------------------------------------------------------------

TEST(SpanishDate, NamesAndNumbersWhateverTheLocale) {
    // The fields are set by hand and deliberately need not agree. The weekday 3 prints as
    // Wednesday although 5 December 2026 is a Saturday, so the name comes from the field and is
    // not worked out from the date.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_wday = 3;
    // Days of the year count from zero here and from one in the text, so 338 prints as 339.
    t.tm_yday = 338;
    // Midnight is the edge of the 12-hour clock: it prints as 12 AM, not 00.
    t.tm_hour = 0;
    t.tm_min = 7;
    t.tm_sec = 9;
    struct Case {
        const char* format;
        const char* text;
    };
    // The last row covers what is no known field: a doubled percent sign gives one, while an
    // unknown letter and a lone sign at the end are copied as they stand.
    const Case cases[] = {
        {"%A, %d de %B de %Y", "mi\xE9rcoles, 05 de diciembre de 2026"},
        {"%a %b %e %y", "mi\xE9 dic  5 26"},
        {"%H:%M:%S %I %p %j %m", "00:07:09 12 AM 339 12"},
        {"100%% %Q %", "100% %Q %"},
    };
    for (const Case& c : cases) {
        char out[128];
        FormatSpanishDate(out, sizeof out, c.format, t);
        EXPECT_STREQ(out, c.text) << c.format;
    }
    // Eight bytes hold seven characters and the terminator, so the weekday itself loses its last
    // two letters.
    char small[8];
    FormatSpanishDate(small, sizeof small, "%A %B", t);
    EXPECT_STREQ(small, "mi\xE9rcol") << "cut to the buffer";
    t.tm_mon = 40;  // out of range: no name is read past the tables
    char out[32];
    FormatSpanishDate(out, sizeof out, "%B", t);
    EXPECT_STREQ(out, "?");
}

}  // namespace

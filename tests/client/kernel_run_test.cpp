// The whole client on the sample game folder, headless: the start-up in its
// order, the first screen, the ways out (the window's close, Escape, the
// console's quit command), and the broken folders that end the program
// through AbortGame or fall back. Each run is a child process.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "sample_game.h"
#include "toolkit_fixture.h"

namespace {

using Path = std::filesystem::path;

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// text, so a missing log shows up as a failed search in the caller.
std::string ReadFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the texts appear in the text in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& parts, std::string* missing) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        // The missing text is set only on failure, and it is the first part not found after the
        // parts before it, even if it stands earlier in the text.
        if (found == std::string::npos) {
            *missing = part;
            return false;
        }
        // The search goes on behind the match, so one place in the text cannot serve two parts.
        at = found + part.size();
    }
    return true;
}

// The texts of a window's first list box.
std::vector<std::string> ListLines(DWORD window) {
    std::vector<std::string> lines;
    WindowRec* win = FindWin(window);
    // A window that is not open, or one without a list box, gives no lines instead of an error, so
    // scripts can ask on any frame.
    ListBox* lb = win ? win->listBoxes : nullptr;
    for (ListBoxItem* item = lb ? lb->items : nullptr; item; item = item->next)
        lines.emplace_back(reinterpret_cast<const char*>(item->data));
    return lines;
}

// Looks for a part of a line, because the full line may hold more than the script can know, such
// as the current time.
bool AnyLineHas(DWORD window, const std::string& text) {
    for (const std::string& line : ListLines(window))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Sends one text event for each byte, each as its own terminated string, the way single key
// presses arrive.
void Type(const char* text) {
    for (const char* c = text; *c; ++c) {
        const char one[2] = {*c, 0};
        plat::TextInput(MainWindow, one);
    }
}

// Enter goes in as a key, down and then up, not as text like the characters of Type.
void PressEnter() {
    plat::KeyInput(MainWindow, VK_RETURN, true);
    plat::KeyInput(MainWindow, VK_RETURN, false);
}

// The failures of a scripted run, written to standard error by the child.
int Fail(const std::string& why) {
    std::fprintf(stderr, "SCRIPT FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    // Ends the child at once without exit handlers, so callers need no return after Fail. Code 3
    // differs from the 0 and 1 that the tests expect, so a failed script cannot pass for a normal
    // end or an abort.
    std::_Exit(3);
}

using ClientRunTest = SampleGameTest;

// The menu's first frames: the main menu's picture is what is presented.
void CheckFirstScreen(int frame) {
    // The check is made once, on the first frame. The later frames of the run go straight through.
    if (frame != 1) return;
    plat::PresentedFrame shown;
    if (!plat::GetPresentedFrame(MainWindow, shown)) Fail("no frame presented");
    if (!MenuBackground) Fail("no menu picture");
    // A point of the sky, far from the buttons, the text and the cursor.
    const WORD sky = PixelOf(MenuBackground, 600, 20);
    // The pitch is the distance between rows, so row 20 begins 20 pitches into the buffer. From
    // there the row is read as 16-bit pixels, to compare with the 16-bit value from the picture.
    const auto* row = reinterpret_cast<const WORD*>(shown.pixels.data() + 20 * shown.pitch);
    // The size is tested first: in a frame of another size row[600] is not read at all.
    if (shown.width != 640 || shown.height != 480 || row[600] != sky) Fail("the menu picture is not shown");
}

// Called inside EXPECT_EXIT, so the hook is set in the child only and the test process keeps its
// own value. A null hook runs the client without a script.
int RunScripted(void (*hook)(int frame)) {
    MenuFrameHook = hook;
    return RunClient();
}

void CloseAfterFirstScreen(int frame) {
    CheckFirstScreen(frame);
    // The close waits for frame 2, so the picture check of frame 1 has been made before the client
    // begins to end.
    if (frame == 2) PostMessageA(MainWindow, WM_CLOSE, 0, 0);
}

void CloseAtOnce(int frame) {
    if (frame == 1) PostMessageA(MainWindow, WM_CLOSE, 0, 0);
}

void PressEscape(int frame) {
    // Only the key going down is sent; the client must quit without seeing it released.
    if (frame == 1) plat::KeyInput(MainWindow, VK_ESCAPE, true);
}

// Opens the console with its key, runs the time command and an unknown word,
// then the quit command.
void ConsoleScript(int frame) {
    // The hook is called anew for each frame, so the script's place is kept in statics. They start
    // at 0 because each run is a process of its own.
    static int step = 0, since = 0;
    // A limit for the whole script: a step whose condition never comes true ends with a message
    // that names the step, instead of hanging the test.
    if (ClientRunMs() > kRoadMs) Fail("the script did not end by frame " + std::to_string(frame) + ", at step " + std::to_string(step));
    switch (step) {
    case 0:
        // The console's key arrives as a text byte, not as a virtual key like Enter or Escape.
        plat::TextInput(MainWindow, "\xBA");
        ++step;
        break;
    case 1:
        // Typing waits until the console is open and has stopped sliding. Only then does its
        // window have its final place, with y at 0.
        if (ConsoleOpen && ConsoleSlideState == 0) {
            if (FindWin(1)->desc.y != 0) Fail("the console is not down");
            Type("/hora");
            PressEnter();
            Type("/nada");
            PressEnter();
            ++step;
        }
        break;
    case 2:
        // The answers are polled frame by frame, and the quit command is typed only once both are
        // in the list. This proves that the two commands were carried out before the end.
        if (AnyLineHas(1, "Son las") && AnyLineHas(1, "Orden desconocida")) {
            Type("/salir");
            PressEnter();
            ++step;
            // Remembers the frame of the quit command, from which the last step counts its 1000
            // frames.
            since = frame;
        }
        break;
    default:
        if (frame - since > 1000) Fail("the quit command did not end the game");
        break;
    }
}

TEST_F(ClientRunTest, StartsInOrderShowsTheFirstScreenAndEndsOnTheWindowsClose) {
    // The client runs and ends in a child process, and std::exit turns RunClient's result into the
    // exit code that is checked. The empty pattern accepts any error output. The files the child
    // wrote stay in the game folder, where the checks below read them.
    EXPECT_EXIT(std::exit(RunScripted(CloseAfterFirstScreen)), ::testing::ExitedWithCode(0), "");
    // The engine log until the start-up switches it off: the packs in their order.
    std::string missing;
    EXPECT_TRUE(InOrder(ReadFile(Game() / "DEBUG.LOG"),
                        {"GFX.pak", "GFX2.pak", "GFX6.pak", "DATA.pak", "DATA5.pak", "ADDENDUM.pak",
                         "DATA6.pak", "LANGUAGES.pak", "SONIDO.pak", "SONIDO3.pak"},
                        &missing))
        << missing;
    // The network library's console file: the kernel's start-up in its order, the loop, the end.
    EXPECT_TRUE(InOrder(ReadFile(Game() / "ZRN2debug.txt"),
                        {"[Client] +-+-+--- Initializing Kernel", "WSAStartup() ok", "[Client] Initializing Ping...",
                         "Consola de Vornhal - VORNHAL", "#nDebugLog is", "Driver Name:", "CACHE: Yes",
                         "[Client] +-+-+-+---- Kernel Initialized", "Entering Loop Switch, game_status==6",
                         "[Client] Quitting the game", "Entering Loop Switch, game_status==8"},
                        &missing))
        << missing;
    // The same start-up message has to reach the network debug file as well, not only the console
    // file.
    EXPECT_NE(ReadFile(Game() / "networkdebug.txt").find("Kernel Initialized"), std::string::npos);
}

TEST_F(ClientRunTest, EscapeOnTheFirstScreenQuits) {
    EXPECT_EXIT(std::exit(RunScripted(PressEscape)), ::testing::ExitedWithCode(0), "");
}

// The console opens with its key, takes typed commands (the time, a line the
// chat window would show, an unknown word) and its quit command ends the game.
TEST_F(ClientRunTest, TheConsoleOpensTakesCommandsAndQuits) {
    // Reaching code 0 means that each step of the script was passed, as a failed step ends the
    // child with 3.
    EXPECT_EXIT(std::exit(RunScripted(ConsoleScript)), ::testing::ExitedWithCode(0), "");
}

// ---- Broken game folders ------------------------------------------------------------------------

void Remove(const Path& game, const std::string& name) { std::filesystem::remove_all(game / name); }

// Packs a copy of the sample's staged pack without one of its entries.
void RepackWithout(const Path& game, const std::string& pack, const std::string& entry) {
    // The sample keeps the unpacked files of each pack under stage, so a pack can be built again
    // without reading the finished one.
    const Path stage = Path(std::getenv("BRENMOOR_SAMPLE_GAME")) / "stage" / pack;
    const Path copy = game.parent_path() / "repack";
    // Each call starts from a new copy of the staged files, so the pack it writes lacks the entry
    // of this call and no other.
    std::filesystem::remove_all(copy);
    std::filesystem::copy(stage, copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove(copy / entry);
    for (const auto& top : std::filesystem::directory_iterator(copy)) {
        // The quotes keep paths with spaces in one argument. The new pack is written over the one
        // in the test's own game folder, and the tool's normal output is dropped.
        const std::string command = "'" + (BuildFolder() / "tools/pakbuild/pakbuild").string() + "' '" +
                                    top.path().string() + "' '" + (game / (pack + ".PAK")).string() + "' > /dev/null";
        // A failed assertion leaves only this function. The caller goes on, with the test already
        // marked as failed.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
}

// One way to spoil a fresh game folder. The function gets the game folder and the Windows folder,
// as the engine ini lies in the latter. Its lambdas capture nothing, so they fit a plain function
// pointer.
struct BrokenFolder {
    const char* what;
    void (*breakIt)(const Path& game, const Path& windows);
    const char* output;  // a regular expression for the child's standard error
};

// The outputs are patterns, so a dot matches any one character: v.deo also matches when the
// accented letter is a single byte of the client's text encoding.
const BrokenFolder kBrokenFolders[] = {
    {"a pack of the start-up list", [](const Path& g, const Path&) { Remove(g, "SONIDO3.PAK"); },
     "ABORT! ERROR: Can't find <SONIDO3.PAK>"},
    {"the first graphics pack", [](const Path& g, const Path&) { Remove(g, "GFX5.PAK"); },
     "ABORT! ERROR: Can't find <GFX5.PAK>"},
    {"the language texts", [](const Path& g, const Path&) { Remove(g, "LANGUAGES.PAK"); },
     "ABORT! ERROR: Can't load <DATA.CONFIG.LANGUAGES.ES_Lan_Messages.txt>"},
    {"a language file with a duplicated id",
     [](const Path& g, const Path&) {
         // Id 1 comes twice, with a line without an id and a valid id 2 in between, so the two
         // uses are not neighbours.
         std::ofstream(g / "data/config/languages/ES_Lan_Messages.txt") << "[1]Uno\r\nmal\r\n[2]Dos\r\n[1]Otra vez\r\n";
     },
     "ABORT! ERROR"},
    {"the console words", [](const Path& g, const Path&) { Remove(g, "data/config/languages/ES_Lan_Console.txt"); },
     "ABORT! Error: No se encuentra el archivo DATA.CONFIG.LANGUAGES.ES_Lan_Console.txt"},
    {"a console file without words",
     [](const Path& g, const Path&) {
         // A comment and a blank line give no words, and the client is expected to report this
         // just as it reports the absent file of the case before.
         std::ofstream(g / "data/config/languages/ES_Lan_Console.txt") << "// nada\r\n\r\n";
     },
     "ABORT! Error: No se encuentra el archivo DATA.CONFIG.LANGUAGES.ES_Lan_Console.txt"},
    {"the supplies texts", [](const Path& g, const Path&) { Remove(g, "data/config/languages/ES_Supplies.Dat"); },
     "ABORT! ERROR: Can't read DATA.CONFIG.LANGUAGES.ES_Supplies.Dat"},
    {"the engine ini", [](const Path&, const Path& w) { Remove(w, "Quillon.ini"); },
     "ABORT! Error de v.deo: No se puede poner el modo de v.deo"},
    {"the start picture", [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/NUEVO/portadainicio.pcx"); },
     "ABORT! Error: No se encuentra el archivo data.nuevo.portadainicio.pcx"},
    {"a font", [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/FONTS/font_b10.pcx"); }, "ABORT! "},
    {"the cursor sheet", [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/FONTS/cursores.pcx"); },
     "ABORT! "},
    {"the console picture", [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/CONSOLA/console.pcx"); },
     "ABORT! "},
    {"the command tags", [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/FONTS/gc.pcx"); },
     "ABORT! Error: No se encuentra el archivo gc.pcx"},
    {"a menu sound", [](const Path& g, const Path&) { RepackWithout(g, "SONIDO", "SONIDO/SONIDOS/pulsado.wav"); },
     "ABORT! "},
    {"a face layer pack",
     [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/GENERADOR DE PERSONAJES/Datos/CejasPibas.TFF"); },
     "ABORT! CejasPibas.TFF: "},
    {"a face base",
     [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/GENERADOR DE PERSONAJES/CARASBASE/BaseW20.bmp"); },
     "ABORT! DATA.GENERADOR DE PERSONAJES.CARASBASE.BaseW20.bmp: "},
    {"the face camera",
     [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/GENERADOR DE PERSONAJES/MODELOS/headcamera.QLN"); },
     "ABORT! .*CargarModelosMendas"},
    {"the figure model",
     [](const Path& g, const Path&) { RepackWithout(g, "DATA", "DATA/GENERADOR DE PERSONAJES/MODELOS/figuremodel.QLN"); },
     "ABORT! .*figuremodel.QLN"},
};

TEST_F(ClientRunTest, EachBrokenFolderEndsThroughAbortGameWithItsMessage) {
    for (const BrokenFolder& c : kBrokenFolders) {
        // A new folder for each case keeps the damage of one case out of the next, which must show
        // its own message.
        folder_.reset();
        folder_.emplace();
        CopySampleGame(*folder_);
        c.breakIt(folder_->game(), folder_->windows());
        // There is no script to close the client, so the run has to end by itself during the
        // start-up. Both the exit code 1 and the message must match.
        EXPECT_EXIT(std::exit(RunScripted(nullptr)), ::testing::ExitedWithCode(1), c.output) << c.what;
    }
}

// The counterpart of BrokenFolder for damage the client must survive, so it has no expected
// message.
struct FallBack {
    const char* what;
    void (*breakIt)(const Path& game);
};

const FallBack kFallBacks[] = {
    {"no ADDENDUM pack", [](const Path& g) { Remove(g, "ADDENDUM.PAK"); }},
    {"no Servers.ini (language ES)", [](const Path& g) { Remove(g, "Servers.ini"); }},
    {"an unreadable client ini (defaults)",
     [](const Path& g) {
         Remove(g, "Vornhal.ini");
         // A directory takes the ini's place: the name exists but cannot be read as a file. The
         // real file is removed first, since a directory cannot be made over it.
         std::filesystem::create_directories(g / "Vornhal.ini");
     }},
    {"no progress bar pictures and no menu picture",
     [](const Path& g) {
         RepackWithout(g, "DATA", "DATA/MENU/BarraProgreso.PCX");
         RepackWithout(g, "DATA", "DATA/MENU/inicio menus.pcx");
     }},
    {"no licence text", [](const Path& g) { Remove(g, "licencia.txt"); }},
    {"no animation attributes and no generator lists (no characters to choose)",
     [](const Path& g) {
         for (const char* f : {"animsatribs.txt", "HGen.INI", "MGen.INI", "trajes2.ini", "trajesm2.ini"})
             Remove(g, std::string("data/config/") + f);
     }},
    {"hostile generator lists",
     [](const Path& g) {
         // The lists mix a negative count, a number too large for 32 bits, text where numbers
         // belong, and rows with empty or too few fields. The client must still reach the menu.
         std::ofstream(g / "data/config/HGen.INI")
             << "[CAPAS_1]\r\n-3\r\n[CAPAS_2]\r\n99999999999\r\nx\r\n[PRESOS]\r\n2\r\nNadie\r\n"
                "[Capa1_Nadie]\r\n0\r\n[Capa2_Nadie]\r\n4\r\n9,-7,a,,\r\n";
         std::ofstream(g / "data/config/MGen.INI") << "[PRESAS]\r\n\r\n[CAPAS_1]\r\n2\r\nsin guion\r\n";
         std::ofstream(g / "data/config/animsatribs.txt") << "[andar]\r\n99999999999999 -x 1e9 0 7 7 7 7\r\n";
     }},
    {"language lines without an id or with bad ids",
     [](const Path& g) {
         const Path file = g / "data/config/languages/ES_Lan_Messages.txt";
         // The folder may not be there in the copy, and opening a file for writing does not create
         // its folders.
         std::filesystem::create_directories(file.parent_path());
         // The ids are absent, not a number, very large or negative. The last line stops without a
         // line end, so the reader must also cope with the end of the file there.
         std::ofstream(file) << "sin corchete\r\n[abc]nada\r\n[99999]fuera\r\n[-4]negativo\r\n[14]Falta %s\r\n[6]Error";
     }},
};

TEST_F(ClientRunTest, FoldersWithOptionalFilesMissingFallBack) {
    for (const FallBack& c : kFallBacks) {
        folder_.reset();
        folder_.emplace();
        CopySampleGame(*folder_);
        c.breakIt(folder_->game());
        // The hook runs from the menu's frames, so the close request, and with it code 0, shows
        // that the start-up got as far as the menu in spite of the damage.
        EXPECT_EXIT(std::exit(RunScripted(CloseAtOnce)), ::testing::ExitedWithCode(0), "") << c.what;
    }
}

}  // namespace

/*
 * Tests the setup program from its GUID text form up to a whole run on its own thread. The
 * SetupDialog fixture creates the real dialog over a fixed driver list, sends it the messages a
 * player would cause, and reads back the controls and the ini. Order matters there: ini and
 * language files must be written before open reads them, and pump runs after a closing command to
 * collect the quit message. The dialog works on the global Setup state, which open resets, while
 * the enumeration tests fill a state of their own.
 */
#include "Setup/Setup.h"

#include "game_folder.h"
#include "platform/input.h"
#include "platform/profile.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Sets only the fields that vary here; last is the eighth byte of Data4. G(0x1b, 2, 3, 4) is
// therefore written {1b,2,3,0,0,0,0,0,0,0,4}, the text the ini cases below use.
constexpr GUID G(DWORD d1, WORD d2 = 0, WORD d3 = 0, BYTE last = 0) {
    return GUID{d1, d2, d3, {0, 0, 0, 0, 0, 0, 0, last}};
}

// The GUID text form: lower-case hexadecimal without leading zeros.
TEST(SetupGuid, TextForm) {
    struct Case { GUID guid; const char* text; };
    const Case cases[] = {
        {GUID{}, "{0,0,0,0,0,0,0,0,0,0,0}"},
        {G(0x0000abcd), "{abcd,0,0,0,0,0,0,0,0,0,0}"},
        {GUID{0xDEADBEEF, 0x0F0E, 0xA, {0x91, 0xe8, 0xd5, 0x0, 0x41, 0x63, 0x29, 0xFF}},
         "{deadbeef,f0e,a,91,e8,d5,0,41,63,29,ff}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGuid(c.guid), c.text);
        // Starts from ones, so that a field the parser left unwritten would show even in the
        // all-zero case.
        GUID parsed{1, 1, 1, {1}};
        ASSERT_TRUE(ParseGuid(c.text, parsed)) << c.text;
        EXPECT_TRUE(parsed == c.guid) << c.text;
    }
}

TEST(SetupGuid, ParseTakesOnlyWholeValues) {
    struct Case { const char* text; bool ok; };
    // A value needs its opening brace, exactly eleven hexadecimal fields split by commas, and the
    // closing brace. Upper case is accepted and text after the closing brace is ignored, but a
    // blank or an empty field rejects the whole value.
    const Case cases[] = {
        {"{ABCD,1,2,3,4,5,6,7,8,9,A}", true},
        {"{1,2,3,4,5,6,7,8,9,a,b}trailing", true},
        {"error", false},
        {"", false},
        {"{1,2,3,4,5,6,7,8,9,a}", false},
        {"{1,2,3,4,5,6,7,8,9,a,b", false},
        {"{1,2,3,4,5,6,7,8,9,a,b,c}", false},
        {"{1,,3,4,5,6,7,8,9,a,b}", false},
        {"{1, 2,3,4,5,6,7,8,9,a,b}", false},
        {"{g,2,3,4,5,6,7,8,9,a,b}", false},
        {"1,2,3,4,5,6,7,8,9,a,b}", false},
    };
    for (const Case& c : cases) {
        GUID g = G(0x77);
        EXPECT_EQ(ParseGuid(c.text, g), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(g == G(0x77)) << "a rejected value leaves the GUID alone: " << c.text;
        }
    }
    // Fields are whole numbers stored at their member's width; huge ones saturate.
    GUID g{};
    // 123456789abc is over 32 bits and saturates to ffffffff. The others fit in 32 bits and just
    // lose their high digits when stored: 12345 becomes 2345 in 16 bits, 1ffff becomes ffff, and
    // 1ff becomes ff in a byte.
    ASSERT_TRUE(ParseGuid("{123456789abc,12345,1ffff,1ff,0,0,0,0,0,0,0}", g));
    EXPECT_EQ(g.Data1, 0xFFFFFFFFu);
    EXPECT_EQ(g.Data2, 0x2345);
    EXPECT_EQ(g.Data3, 0xFFFF);
    EXPECT_EQ(g.Data4[0], 0xFF);
}

// Two drivers, the second without a GUID-distinct first device: enough to show
// preselection, the driver change and an empty device list.
const GUID kDriverA = G(0), kDriverB = G(0x1b, 2, 3, 4), kDriverC = G(0xc);
const GUID kDev1 = G(0xd1), kDev2 = G(0xd2), kDev3 = G(0xd3), kDev4 = G(0xd4);

// Entries 1 and 3 share driver B but have different devices, which shows which of the two a GUID
// search picks. kDev2 is in entries 0 and 1 only, so a driver change can either keep it or lose
// it. Entry 2 has no devices at all.
std::vector<DriverRecord> fixtureDrivers() {
    return {
        {"display", "Pantalla principal", kDriverA, 1, 0, {{"hal", "Hardware", kDev1}, {"rgb", "Software", kDev2}}},
        {"second", "Segunda tarjeta", kDriverB, 1, 0, {{"x", "Otra", kDev3}, {"rgb", "Software B", kDev2}}},
        {"plain", "Sin 3D", kDriverC, 0, 0, {}},
        {"dup", "Segunda tarjeta (bis)", kDriverB, 1, 0, {{"y", "Cuarta", kDev4}}},
    };
}

class SetupDialog : public ::testing::Test {
protected:
    // Tests that destroy the dialog themselves set the handle to null, so that it isn't destroyed
    // a second time here.
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
    }
    // Reads the ini as the program does and opens the dialog over the fixture drivers.
    void open(std::vector<DriverRecord> drivers = fixtureDrivers()) {
        ::Setup = SetupState{};
        // Fills in the stored GUIDs and flags. This must come before the dialog is created, since
        // the new dialog already shows its preselection.
        ReadEngineIni(::Setup);
        ::Setup.drivers = std::move(drivers);
        // The dialog template has to be registered before CreateDialogParamA looks it up by
        // IDD_SETUP.
        RegisterSetupResources();
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    // Runs posted messages; true once the program asked to quit.
    bool pump() {
        bool quit = false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit is noted and the loop goes on, so the queue is empty afterwards and nothing
            // is left over for a later pass on this thread.
            if (msg.message == WM_QUIT) {
                quit = true;
                continue;
            }
            // IsDialogMessageA dispatches what it handles, so only the messages it refuses are
            // dispatched here; otherwise they would run twice.
            if (!IsDialogMessageA(dialog, &msg)) DispatchMessageA(&msg);
        }
        return quit;
    }
    // Builds the notice a control sends to its parent: the id in the low word, the code in the
    // high word, and the control's handle in lParam. SendMessageA returns only once the dialog has
    // handled it.
    void command(int id, WORD code = BN_CLICKED) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Chooses an entry of a list as the player does: selection, then the notice.
    void choose(int list, int index) {
        // CB_SETCURSEL doesn't notify the parent, so the dialog would miss the change without the
        // command that follows.
        SendDlgItemMessageA(dialog, list, CB_SETCURSEL, index, 0);
        command(list, CBN_SELCHANGE);
    }
    // Gives -1 (CB_ERR) when nothing is selected, as with an empty device list.
    int selected(int list) { return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETCURSEL, 0, 0)); }
    int count(int list) { return static_cast<int>(SendDlgItemMessageA(dialog, list, CB_GETCOUNT, 0, 0)); }
    std::string text(int id) {
        char buffer[600];
        GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    std::string ini(const char* section, const char* key) {
        char value[256];
        // The "(none)" default tells a missing key from one that is stored empty.
        GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, kEngineIni);
        return value;
    }
    void writeIni(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, kEngineIni);
    }
    // Read in binary, so that line ends, spacing and the ini's comments count in the comparison.
    std::string iniBytes() {
        std::ifstream in(folder.windows() / kEngineIni, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempGameFolder folder;
    HWND dialog = nullptr;
};

// Without the engine ini the first entries are chosen and OK writes the primary driver.
TEST_F(SetupDialog, FirstRunWritesThePrimaryDriver) {
    open();
    EXPECT_EQ(count(IDC_DRIVER_LIST), 4);
    EXPECT_EQ(selected(IDC_DRIVER_LIST), 0);
    EXPECT_EQ(count(IDC_DEVICE_LIST), 2);
    EXPECT_EQ(selected(IDC_DEVICE_LIST), 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK_ZBUFFER), BST_UNCHECKED);
    command(IDC_OK);
    EXPECT_TRUE(pump());
    EXPECT_EQ(ini("GUIDS", "VIDEO"), "{0,0,0,0,0,0,0,0,0,0,0}");
    EXPECT_EQ(ini("GUIDS", "3D"), "{d1,0,0,0,0,0,0,0,0,0,0}");
    // Clear boxes are written as 0, not left out: a missing key would read "(none)".
    EXPECT_EQ(ini("FLAGS", "ALTERNATIVE_DEPTH"), "0");
    EXPECT_EQ(ini("FLAGS", "LOW_MEMORY"), "0");
}

// The last entry with the stored GUID is preselected; unknown GUIDs fall back to the first.
TEST_F(SetupDialog, PreselectionFromTheIni) {
    struct Case { const char* video; const char* device; int driver; int deviceIndex; const char* written3D; };
    // In the first row the driver GUID matches entries 1 and 3, and 3 wins. Its only device is
    // kDev4, so the stored d2 isn't found and d4 is written. In the last row the driver has no
    // devices: nothing is selected, and the stored d3 is written back unchanged.
    const Case cases[] = {
        {"{1b,2,3,0,0,0,0,0,0,0,4}", "{d2,0,0,0,0,0,0,0,0,0,0}", 3, 0, "{d4,0,0,0,0,0,0,0,0,0,0}"},
        {"{0,0,0,0,0,0,0,0,0,0,0}", "{d2,0,0,0,0,0,0,0,0,0,0}", 0, 1, "{d2,0,0,0,0,0,0,0,0,0,0}"},
        {"{99,0,0,0,0,0,0,0,0,0,0}", "{d2,0,0,0,0,0,0,0,0,0,0}", 0, 1, "{d2,0,0,0,0,0,0,0,0,0,0}"},
        {"garbage", "garbage", 0, 0, "{d1,0,0,0,0,0,0,0,0,0,0}"},
        {"{c,0,0,0,0,0,0,0,0,0,0}", "{d3,0,0,0,0,0,0,0,0,0,0}", 2, -1, "{d3,0,0,0,0,0,0,0,0,0,0}"},
    };
    for (const Case& c : cases) {
        writeIni("GUIDS", "VIDEO", c.video);
        writeIni("GUIDS", "3D", c.device);
        open();
        EXPECT_EQ(selected(IDC_DRIVER_LIST), c.driver) << c.video;
        EXPECT_EQ(selected(IDC_DEVICE_LIST), c.deviceIndex) << c.device;
        command(IDC_OK);
        pump();
        EXPECT_EQ(ini("GUIDS", "3D"), c.written3D) << c.video;
        // Each pass opens a new dialog, so the old one is destroyed before open overwrites its
        // handle.
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

// A new driver keeps the device of the same GUID when it has one, else takes its first.
TEST_F(SetupDialog, DriverChangeKeepsTheDevice) {
    open();
    choose(IDC_DEVICE_LIST, 1);  // Software (kDev2)
    choose(IDC_DRIVER_LIST, 1);  // its kDev2 is the second entry
    EXPECT_EQ(count(IDC_DEVICE_LIST), 2);
    EXPECT_EQ(selected(IDC_DEVICE_LIST), 1);
    choose(IDC_DRIVER_LIST, 2);  // no devices: the list is empty, the choice stays
    EXPECT_EQ(count(IDC_DEVICE_LIST), 0);
    choose(IDC_DRIVER_LIST, 3);  // kDev2 is not there: the first device
    EXPECT_EQ(selected(IDC_DEVICE_LIST), 0);
    choose(IDC_DRIVER_LIST, 0);  // kDev4 is not there either
    EXPECT_EQ(selected(IDC_DEVICE_LIST), 0);
    // The choice has fallen back to kDev1 by now. Picking kDev2 again and moving to driver 1 shows
    // that the kept device is also the one OK writes.
    choose(IDC_DEVICE_LIST, 1);
    choose(IDC_DRIVER_LIST, 1);
    command(IDC_OK);
    EXPECT_TRUE(pump());
    EXPECT_EQ(ini("GUIDS", "VIDEO"), "{1b,2,3,0,0,0,0,0,0,0,4}");
    EXPECT_EQ(ini("GUIDS", "3D"), "{d2,0,0,0,0,0,0,0,0,0,0}");
}

TEST_F(SetupDialog, FlagsFollowTheCheckBoxes) {
    // A stored value other than 1 still ticks the box.
    writeIni("FLAGS", "ALTERNATIVE_DEPTH", "7");
    writeIni("FLAGS", "LOW_MEMORY", "0");
    open();
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK_ZBUFFER), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CHECK_LOWMEMORY), BST_UNCHECKED);
    // BM_CLICK flips a box as a mouse click would, so the ticked one ends as 0 and the clear one
    // as 1.
    SendDlgItemMessageA(dialog, IDC_CHECK_ZBUFFER, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IDC_CHECK_LOWMEMORY, BM_CLICK, 0, 0);
    command(IDC_OK);
    EXPECT_TRUE(pump());
    EXPECT_EQ(ini("FLAGS", "ALTERNATIVE_DEPTH"), "0");
    EXPECT_EQ(ini("FLAGS", "LOW_MEMORY"), "1");
}

// Cancel and closing the window quit without touching the file.
TEST_F(SetupDialog, CancelAndCloseLeaveTheIniAsItWas) {
    // The comment, the uneven spacing around the equals signs and the absent 3D key would not all
    // survive a rewrite, so any saving shows up in the bytes.
    const std::string original = "; mine\r\n[GUIDS]\r\nVIDEO = {1b,2,3,0,0,0,0,0,0,0,4}\r\n[FLAGS]\r\nLOW_MEMORY=1\r\n";
    std::filesystem::create_directories(folder.windows());
    for (bool close : {false, true}) {
        std::ofstream(folder.windows() / kEngineIni, std::ios::binary) << original;
        open();
        // The ini names driver B, so this choice and the click below give the dialog real changes
        // to discard.
        choose(IDC_DRIVER_LIST, 0);
        SendDlgItemMessageA(dialog, IDC_CHECK_ZBUFFER, BM_CLICK, 0, 0);
        if (close) SendMessageA(dialog, WM_CLOSE, 0, 0);
        else command(IDC_CANCEL);
        EXPECT_TRUE(pump());
        EXPECT_EQ(iniBytes(), original) << (close ? "close" : "cancel");
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

// The language file named by Servers.ini replaces the built-in texts key by key.
TEST_F(SetupDialog, LanguageTexts) {
    folder.Write("Servers.ini", "[Language]\r\nCode=EN\r\n");
    struct Key { const char* key; const char* value; };
    // An empty value counts as missing, so the 3D renderer label keeps its built-in text. The
    // second line of the depth check box is ignored because its first line is absent, while the
    // low memory pair is joined by a line break. No key is given for Cancel.
    const Key keys[] = {
        {"WINDOWTITLE", "Video setup"},
        {"GROUPBOX", "Devices"},
        {"STATIC_GFXCARD", "Graphics card"},
        {"STATIC_3DRENDERER", ""},
        {"STATIC_VERSION", "Version"},
        {"BUTTON_OK", "Accept"},
        {"CHECK_ZBUFFER2", "second line alone"},
        {"CHECK_LOWMEMORY", "Low quality textures"},
        {"CHECK_LOWMEMORY2", "(cards below 8 MB)"},
    };
    std::string file = "[GUI]\r\n";
    for (const Key& k : keys) file += std::string(k.key) + "=" + k.value + "\r\n";
    folder.Write("data/config/languages/EN_Lan_Setup.ini", file);
    open();
    struct Expect { int id; const char* text; };
    const Expect expected[] = {
        {IDC_GROUPBOX, "Devices"},
        {IDC_STATIC_GFXCARD, "Graphics card"},
        {IDC_STATIC_3DRENDERER, "Tipo de aceleración 3D"},
        {IDC_STATIC_VERSION, "Version 1.0.2"},
        {IDC_OK, "Accept"},
        {IDC_CANCEL, "Cancel"},
        {IDC_CHECK_ZBUFFER, "Usar técnica alternativa de ZBuffer\n(usuarios de VooDoo 1 y similares)"},
        {IDC_CHECK_LOWMEMORY, "Low quality textures\n(cards below 8 MB)"},
    };
    for (const Expect& e : expected) EXPECT_EQ(text(e.id), e.text) << e.id;
    char title[64];
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Video setup");
}

TEST_F(SetupDialog, BuiltInTextsWithoutALanguageFile) {
    open();
    EXPECT_EQ(text(IDC_STATIC_VERSION), "Versión 1.0.1");
    EXPECT_EQ(text(IDC_STATIC_GFXCARD), "Tarjeta gráfica");
    char title[64];
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Configuración de Vornhal");
}

// The enumeration lists the platform's drivers with their 3D devices.
TEST_F(SetupDialog, EnumeratesThePlatformDevices) {
    SetupState state;
    EnumerateDrivers(state);
    ASSERT_FALSE(state.drivers.empty());
    const DriverRecord& primary = state.drivers[0];
    EXPECT_TRUE(primary.guid == GUID{}) << "the primary driver has no GUID";
    EXPECT_EQ(primary.has3D, 1);
    ASSERT_FALSE(primary.devices.empty());
    // Looks through the whole list, so the test doesn't depend on the order of the devices.
    bool hal = false, rgb = false;
    for (const DeviceRecord& d : primary.devices) {
        EXPECT_FALSE(d.description.empty());
        hal = hal || d.guid == IID_IDirect3DHALDevice;
        rgb = rgb || d.guid == IID_IDirect3DRGBDevice;
    }
    EXPECT_TRUE(hal && rgb);
}

// The whole program on the headless backend: its dialog comes up, Enter presses
// OK, the ini is written and the program ends with code 0.
TEST(SetupProgramHeadless, EnterWritesAndEnds) {
    TempGameFolder folder;
    // Atomic because this thread reads it while the program's thread is running; 0 means the
    // program has not stored its id yet.
    std::atomic<DWORD> thread{0};
    int code = -1;
    std::thread program([&] {
        thread = GetCurrentThreadId();
        code = SetupMain(nullptr);
    });
    HWND dialog = nullptr;
    // Waits at most about five seconds: 500 tries of 10 ms.
    for (int tries = 0; tries < 500 && !dialog; ++tries) {
        dialog = GetActiveWindow();
        if (!dialog) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!dialog) {
        while (!thread) std::this_thread::yield();
        // Without a dialog there is nothing to press, so the program's message loop is told to
        // quit and the join below can return.
        PostThreadMessageA(thread, WM_QUIT, 0, 0);
    } else {
        plat::KeyInput(dialog, VK_RETURN, true);
        plat::KeyInput(dialog, VK_RETURN, false);
    }
    // Comes before the assertions: leaving the test with the thread still joinable would terminate
    // the process, and code may be read only once the thread that writes it has ended.
    program.join();
    ASSERT_NE(dialog, nullptr) << "the dialog did not come up";
    EXPECT_EQ(code, 0);
    char value[256];
    GetPrivateProfileStringA("GUIDS", "VIDEO", "", value, sizeof value, kEngineIni);
    EXPECT_STREQ(value, "{0,0,0,0,0,0,0,0,0,0,0}");
    GetPrivateProfileStringA("GUIDS", "3D", "", value, sizeof value, kEngineIni);
    // No ini existed before the run, so these are the values the dialog chose by itself: the
    // primary driver and its hardware device.
    EXPECT_EQ(value, FormatGuid(IID_IDirect3DHALDevice));
}

// A driver that cannot be created stays in the list without devices.
TEST(SetupEnumeration, UnknownDriverStaysWithoutDevices) {
    SetupState state;
    GUID unknown = G(0x123);
    // Writable arrays, since the callback takes plain char pointers as DirectDraw passes them.
    char description[] = "Ghost", name[] = "ghost";
    // Called directly, with the state as its context pointer. A true result asks for the
    // enumeration to go on, so one driver that fails doesn't hide those after it.
    EXPECT_TRUE(EnumDDrawDriversCallback(&unknown, description, name, &state, nullptr));
    ASSERT_EQ(state.drivers.size(), 1u);
    EXPECT_EQ(state.drivers[0].description, "Ghost");
    EXPECT_TRUE(state.drivers[0].guid == unknown);
    EXPECT_EQ(state.drivers[0].has3D, 0);
    EXPECT_TRUE(state.drivers[0].devices.empty());
}

}  // namespace

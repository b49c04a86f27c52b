// The video setup program: device enumeration, the engine ini and dialog 129.
#include "Setup/Setup.h"

#include "platform/dialog.h"
#include "platform/ddraw.h"
#include "platform/profile.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Lets the user pick a display driver, a 3D device and two flags, and stores the choice in the
// engine ini. SetupMain resets this one shared state, reads the ini into it, enumerates drivers
// and their devices, and then opens the dialog and runs its message loop. SetupDlgProc passes the
// messages on to initDialog and onCommand, which edit the state directly. The ini is written only
// when OK is clicked, so Cancel and closing the window leave it as it was. List positions in the
// dialog double as indexes into the driver and device vectors.
SetupState Setup;

namespace {

// The program's own version, shown after the language file's version text.
constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionBuild = 2;

constexpr const char* kServersIni = ".\\Servers.ini";
constexpr const char* kLanguageFile = ".\\data\\config\\languages\\%s_Lan_Setup.ini";

}  // namespace

std::string FormatGuid(const GUID& g) {
    char text[128];
    // Eleven hex fields without leading zeros, all separated by commas, which is the form
    // ParseGuid reads back. The longest text has 44 characters.
    std::snprintf(text, sizeof text, "{%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x}", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return text;
}

// guid is written only after all eleven fields have been read, so a malformed text leaves it
// unchanged; ReadEngineIni relies on this and ignores the result. Spaces are not accepted, and
// text after the closing brace is not looked at.
bool ParseGuid(const char* text, GUID& guid) {
    if (!text || *text != '{') return false;
    const char* p = text + 1;
    DWORD fields[11];
    for (int i = 0; i < 11; ++i) {
        // A field is read as a whole 32-bit number (longer ones saturate) and
        // stored at the width of its GUID member.
        std::uint64_t value = 0;
        int digits = 0;
        for (;; ++p, ++digits) {
            const char c = *p;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            // Each digit shifts the value by one hex place: 1f gives 1 and then 1 * 16 + 15 = 31.
            // The cap keeps the value within 32 bits, so the 64-bit product cannot overflow.
            value = std::min<std::uint64_t>(value * 16 + d, 0xFFFFFFFFu);
        }
        if (digits == 0) return false;
        fields[i] = static_cast<DWORD>(value);
        // Steps past the separator; fields 0 to 9 must end in a comma and the last one in the
        // brace. A text that ends early fails here or at the digit check.
        if (*p++ != (i == 10 ? '}' : ',')) return false;
    }
    guid.Data1 = fields[0];
    // The cast keeps the low 16 bits, so a field of 12345 is stored as 2345.
    guid.Data2 = static_cast<WORD>(fields[1]);
    guid.Data3 = static_cast<WORD>(fields[2]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(fields[3 + i]);
    return true;
}

void ReadEngineIni(SetupState& state) {
    char text[256];
    GetPrivateProfileStringA("GUIDS", "VIDEO", "error", text, sizeof text, kEngineIni);
    // "error" is the default asked for above, so it marks a missing key; the preselected GUID then
    // keeps its earlier value.
    if (std::strcmp(text, "error") != 0) ParseGuid(text, state.preselectedDriver);
    GetPrivateProfileStringA("GUIDS", "3D", "error", text, sizeof text, kEngineIni);
    if (std::strcmp(text, "error") != 0) ParseGuid(text, state.preselectedDevice);
    state.alternativeDepth = GetPrivateProfileIntA("FLAGS", "ALTERNATIVE_DEPTH", 0, kEngineIni) != 0;
    state.lowMemory = GetPrivateProfileIntA("FLAGS", "LOW_MEMORY", 0, kEngineIni) != 0;
}

void WriteEngineIni(const SetupState& state) {
    // Stores the chosen GUIDs under the keys that ReadEngineIni loads into the preselected ones,
    // so this choice is the next run's preselection.
    WritePrivateProfileStringA("GUIDS", "VIDEO", FormatGuid(state.chosenDriver).c_str(), kEngineIni);
    WritePrivateProfileStringA("GUIDS", "3D", FormatGuid(state.chosenDevice).c_str(), kEngineIni);
    WritePrivateProfileStringA("FLAGS", "ALTERNATIVE_DEPTH", state.alternativeDepth ? "1" : "0", kEngineIni);
    WritePrivateProfileStringA("FLAGS", "LOW_MEMORY", state.lowMemory ? "1" : "0", kEngineIni);
}

HRESULT EnumD3DDevicesCallback(LPSTR description, LPSTR name, D3DDEVICEDESC7* desc, LPVOID record) {
    // The record is the DriverRecord that EnumDDrawDriversCallback handed to EnumDevices, so
    // devices are stored under their driver in the order they are reported.
    auto& driver = *static_cast<DriverRecord*>(record);
    DeviceRecord& device = driver.devices.emplace_back();
    device.name = name ? name : "";
    device.description = description ? description : "";
    if (desc) device.guid = desc->deviceGUID;
    return D3DENUMRET_OK;
}

BOOL EnumDDrawDriversCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
    auto& state = *static_cast<SetupState*>(context);
    // This reference stays valid through the function: the nested device enumeration grows
    // driver.devices, not state.drivers.
    DriverRecord& driver = state.drivers.emplace_back();
    driver.name = name ? name : "";
    driver.description = description ? description : "";
    // DirectDraw reports the primary display driver with a null GUID. The record then keeps its
    // initial GUID, while the null itself goes on to DirectDrawCreateEx, which takes it as the
    // active display driver.
    if (guid) driver.guid = *guid;

    IDirectDraw7* ddraw = nullptr;
    if (FAILED(DirectDrawCreateEx(guid, reinterpret_cast<void**>(&ddraw), IID_IDirectDraw7, nullptr)) || !ddraw)
        return TRUE;  // the driver stays listed, without devices
    DDCAPS driverCaps{}, emulationCaps{};
    // DirectDraw expects dwSize to be set in both structures before GetCaps is called.
    driverCaps.dwSize = emulationCaps.dwSize = 380;
    if (SUCCEEDED(ddraw->GetCaps(&driverCaps, &emulationCaps))) {
        driver.has3D = (driverCaps.dwCaps & DDCAPS_3D) != 0;
        IDirect3D7* d3d = nullptr;
        if (SUCCEEDED(ddraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d))) && d3d) {
            d3d->EnumDevices(EnumD3DDevicesCallback, &driver);
            d3d->Release();
        }
    }
    ddraw->Release();
    // TRUE continues the enumeration with the next driver.
    return TRUE;
}

void EnumerateDrivers(SetupState& state) {
    // Without this a second call would list every driver twice.
    state.drivers.clear();
    DirectDrawEnumerateExA(EnumDDrawDriversCallback, &state,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
}

namespace {

// The index of the last entry with that GUID, else 0.
template <typename Records>
int lastMatching(const Records& records, const GUID& guid) {
    // 0 is also the answer for an empty list, so callers check for entries before they index with
    // it.
    int found = 0;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].guid == guid) found = static_cast<int>(i);
    return found;
}

// Refills the device list with the current driver's devices and keeps the device
// whose GUID is wanted, else the first. A driver without devices leaves the list
// empty and the chosen device GUID as it was.
void fillDeviceList(HWND dialog, SetupState& state, const GUID& wanted) {
    SendDlgItemMessageA(dialog, IDC_DEVICE_LIST, CB_RESETCONTENT, 0, 0);
    state.currentDevice = 0;
    // With no drivers currentDriver is 0 and fails this test, leaving the device list empty.
    if (state.currentDriver < 0 || state.currentDriver >= static_cast<int>(state.drivers.size())) return;
    const std::vector<DeviceRecord>& devices = state.drivers[state.currentDriver].devices;
    // Entries are added in vector order, and the list must keep that order, because its selected
    // position is used as an index into devices.
    for (const DeviceRecord& d : devices)
        SendDlgItemMessageA(dialog, IDC_DEVICE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.description.c_str()));
    if (devices.empty()) return;
    // wanted may refer to state.chosenDevice itself, as it does when the driver changes, so the
    // search has to come before chosenDevice is overwritten below.
    state.currentDevice = lastMatching(devices, wanted);
    SendDlgItemMessageA(dialog, IDC_DEVICE_LIST, CB_SETCURSEL, state.currentDevice, 0);
    state.chosenDevice = devices[state.currentDevice].guid;
}

// Replaces a control's text by the language file's key when it is there.
bool readText(const char* key, char* out, const char* file) {
    // Reads up to 256 bytes, so out must be at least that large.
    GetPrivateProfileStringA("GUI", key, "", out, 256, file);
    return out[0] != '\0';
}

void applyLanguage(HWND dialog) {
    // Room for two characters and the terminator: ES leads to ES_Lan_Setup.ini, and a longer code
    // is cut to its first two characters.
    char code[3];
    GetPrivateProfileStringA("Language", "Code", "ES", code, sizeof code, kServersIni);
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, kLanguageFile, code);

    struct Text { const char* key; int control; };
    static const Text texts[] = {
        {"GROUPBOX", IDC_GROUPBOX},
        {"STATIC_GFXCARD", IDC_STATIC_GFXCARD},
        {"STATIC_3DRENDERER", IDC_STATIC_3DRENDERER},
        {"BUTTON_OK", IDC_OK},
        {"BUTTON_CANCEL", IDC_CANCEL},
    };
    char text[256];
    if (readText("WINDOWTITLE", text, file)) SetWindowTextA(dialog, text);
    for (const Text& t : texts)
        if (readText(t.key, text, file)) SetDlgItemTextA(dialog, t.control, text);
    if (readText("STATIC_VERSION", text, file)) {
        char version[300];
        // A language text of Setup gives "Setup 1.0.2".
        std::snprintf(version, sizeof version, "%s %d.%d.%d", text, kVersionMajor, kVersionMinor, kVersionBuild);
        SetDlgItemTextA(dialog, IDC_STATIC_VERSION, version);
    }
    // A check box takes its first line from the first key and, when the second
    // key is there too, its second line from that one.
    struct Check { const char* first; const char* second; int control; };
    static const Check checks[] = {
        {"CHECK_ZBUFFER", "CHECK_ZBUFFER2", IDC_CHECK_ZBUFFER},
        {"CHECK_LOWMEMORY", "CHECK_LOWMEMORY2", IDC_CHECK_LOWMEMORY},
    };
    for (const Check& c : checks) {
        if (!readText(c.first, text, file)) continue;
        // Two texts of up to 255 characters, the line break and the terminator need 512 bytes,
        // which fit in both.
        char second[256], both[520];
        if (readText(c.second, second, file)) {
            std::snprintf(both, sizeof both, "%s\n%s", text, second);
            SetDlgItemTextA(dialog, c.control, both);
        } else {
            SetDlgItemTextA(dialog, c.control, text);
        }
    }
}

void initDialog(HWND dialog, SetupState& state) {
    SendDlgItemMessageA(dialog, IDC_DRIVER_LIST, CB_RESETCONTENT, 0, 0);
    for (const DriverRecord& d : state.drivers)
        SendDlgItemMessageA(dialog, IDC_DRIVER_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.description.c_str()));
    state.currentDriver = lastMatching(state.drivers, state.preselectedDriver);
    // Start from the ini's GUIDs, so that with no drivers found OK writes the same ones back.
    state.chosenDriver = state.preselectedDriver;
    state.chosenDevice = state.preselectedDevice;
    if (!state.drivers.empty()) {
        SendDlgItemMessageA(dialog, IDC_DRIVER_LIST, CB_SETCURSEL, state.currentDriver, 0);
        // Takes the GUID of the entry actually shown: when the ini's driver is not in the list,
        // this is the first driver.
        state.chosenDriver = state.drivers[state.currentDriver].guid;
    }
    fillDeviceList(dialog, state, state.preselectedDevice);
    CheckDlgButton(dialog, IDC_CHECK_ZBUFFER, state.alternativeDepth ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_CHECK_LOWMEMORY, state.lowMemory ? BST_CHECKED : BST_UNCHECKED);
    applyLanguage(dialog);
}

// The selected entry of a list, or -1.
int selection(HWND dialog, int control, size_t count) {
    const LRESULT i = SendDlgItemMessageA(dialog, control, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected; the upper bound keeps the
    // result usable as an index.
    return i >= 0 && static_cast<size_t>(i) < count ? static_cast<int>(i) : -1;
}

void onCommand(HWND dialog, SetupState& state, int control, int code) {
    switch (control) {
    case IDC_OK:
        if (code != BN_CLICKED) return;
        // Saves before the quit message is posted, while the state is still filled; SetupMain
        // clears the drivers after its loop.
        WriteEngineIni(state);
        PostQuitMessage(0);
        return;
    case IDC_CANCEL:
        if (code == BN_CLICKED) PostQuitMessage(0);
        return;
    case IDC_DRIVER_LIST: {
        if (code != CBN_SELCHANGE) return;
        const int i = selection(dialog, IDC_DRIVER_LIST, state.drivers.size());
        if (i < 0) return;
        state.currentDriver = i;
        state.chosenDriver = state.drivers[i].guid;
        // Passes the current device as the wanted one, so it stays selected if the new driver
        // offers it too.
        fillDeviceList(dialog, state, state.chosenDevice);
        return;
    }
    case IDC_DEVICE_LIST: {
        if (code != CBN_SELCHANGE || state.drivers.empty()) return;
        // currentDriver is a valid index here: initDialog and the driver case above set it from
        // the list, and an empty list has already returned.
        const std::vector<DeviceRecord>& devices = state.drivers[state.currentDriver].devices;
        const int i = selection(dialog, IDC_DEVICE_LIST, devices.size());
        if (i < 0) return;
        state.currentDevice = i;
        state.chosenDevice = devices[i].guid;
        return;
    }
    case IDC_CHECK_ZBUFFER:
        // Changes the state in memory only; the ini follows on OK.
        if (code == BN_CLICKED) state.alternativeDepth = IsDlgButtonChecked(dialog, control) == BST_CHECKED;
        return;
    case IDC_CHECK_LOWMEMORY:
        if (code == BN_CLICKED) state.lowMemory = IsDlgButtonChecked(dialog, control) == BST_CHECKED;
        return;
    }
}

}  // namespace

INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog, Setup);
        // A nonzero result lets the system give the focus to the first control that can take it.
        return 1;
    case WM_COMMAND:
        onCommand(dialog, Setup, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_CLOSE:
        // Ends the message loop only; the window itself is destroyed by SetupMain afterwards.
        PostQuitMessage(0);
        return 0;
    }
    return 0;
}

int SetupMain(HINSTANCE instance) {
    Setup = SetupState{};
    ReadEngineIni(Setup);
    EnumerateDrivers(Setup);
    RegisterSetupResources();

    // WM_INITDIALOG arrives during this call and reads Setup, so the ini and the drivers must be
    // loaded before it. The dialog is modeless, which is why a message loop follows.
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
    if (!dialog) {
        std::fprintf(stderr, "setup: cannot create the dialog\n");
        return 1;
    }
    ShowWindow(dialog, SW_SHOW);
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Handles keyboard navigation such as Tab; a message it has processed must not be
        // dispatched a second time.
        if (IsDialogMessageA(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyWindow(dialog);
    Setup.drivers.clear();
    // After WM_QUIT this is the value given to PostQuitMessage, 0 for OK, Cancel and close alike;
    // a failed dialog creation returned 1 above.
    return static_cast<int>(msg.wParam);
}

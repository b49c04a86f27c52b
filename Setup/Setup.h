#pragma once
// The video setup program: lists the DirectDraw drivers and their Direct3D devices,
// preselects what the engine ini holds and writes the player's choice back to it.

#include "platform/ddraw.h"
#include "platform/dialog.h"
#include "platform/types.h"

#include <string>
#include <vector>

// Control ids of dialog 129.
enum SetupControlId : int {
    IDD_SETUP = 129,
    IDB_SETUP = 130,
    IDC_OK = 1000,
    IDC_CANCEL = 1001,
    IDC_STATIC_VERSION = 1002,
    IDC_STATIC_GFXCARD = 1003,
    IDC_DRIVER_LIST = 1004,
    IDC_DEVICE_LIST = 1005,
    IDC_STATIC_3DRENDERER = 1006,
    IDC_CHECK_ZBUFFER = 1007,
    IDC_CHECK_LOWMEMORY = 1008,
    IDC_GROUPBOX = 1009,
    IDC_BITMAP = 1010,
};

// One Direct3D 7 device of a driver.
struct DeviceRecord {
    std::string name;
    std::string description;  // shown in the list
    GUID guid{};
};

// One DirectDraw driver; the primary display driver has the all-zero GUID.
struct DriverRecord {
    std::string name;
    std::string description;  // shown in the list
    GUID guid{};
    BYTE has3D = 0;
    BYTE spare = 0;
    std::vector<DeviceRecord> devices;
};

// Everything the dialog works on: the enumeration and the current choice.
struct SetupState {
    std::vector<DriverRecord> drivers;
    GUID preselectedDriver{};
    GUID preselectedDevice{};
    GUID chosenDriver{};
    GUID chosenDevice{};
    int currentDriver = 0;
    int currentDevice = 0;
    BYTE alternativeDepth = 0;
    BYTE lowMemory = 0;
};

// The one state of the program (the dialog procedure has no other context).
extern SetupState Setup;

// The engine ini, a bare name: the profile functions keep it in the Windows folder.
inline constexpr const char* kEngineIni = "Quillon.ini";

// The GUID in the ini's text form: eleven lower-case hexadecimal fields in braces.
std::string FormatGuid(const GUID& guid);
// Parses the text form; false (and guid untouched) unless all eleven fields are there.
bool ParseGuid(const char* text, GUID& guid);

// Reads [GUIDS] and [FLAGS] of the engine ini into the preselection and the flags.
void ReadEngineIni(SetupState& state);
// Writes the current choice to the engine ini (what OK does).
void WriteEngineIni(const SetupState& state);
// Fills state.drivers from the DirectDraw and Direct3D enumerations.
void EnumerateDrivers(SetupState& state);

// Enumeration callbacks (context: the SetupState, then the DriverRecord).
BOOL EnumDDrawDriversCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR monitor);
HRESULT EnumD3DDevicesCallback(LPSTR description, LPSTR name, D3DDEVICEDESC7* desc, LPVOID record);

// The dialog procedure of dialog 129.
INT_PTR CALLBACK SetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Registers dialog 129 and bitmap 130 with the platform's resources.
void RegisterSetupResources();

// The whole program; returns the quit code.
int SetupMain(HINSTANCE instance);

#pragma once
// Shared set-up of the fuzz targets that draw: a game folder of their own with
// video started on the headless backend.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "fuzz_folder.h"
#include "platform/ddraw.h"
#include "platform/profile.h"

// Enters a fresh folder named after the target (removed at exit) with its own
// Windows folder, and starts video in a 640 x 480 x 16 window on the headless
// backend (and the 3D device when asked), logging off, with a pack set that
// reads loose files. False when video does not start.
inline bool StartFuzzVideo(const char* target, bool with3D = false) {
    setenv("BRENMOOR_BACKEND", "headless", 1);
    const std::filesystem::path folder = EnterFuzzFolder(target);
    std::filesystem::create_directories(folder / "windows");
    setenv("BRENMOOR_WINDOWS_DIR", (folder / "windows").c_str(), 1);
    LogSwitches.enabled = 0;
    WritePrivateProfileStringA("GUIDS", "VIDEO", "{0,0,0,0,0,0,0,0,0,0,0}", "Quillon.ini");
    if (with3D) {
        const GUID& d = IID_IDirect3DHALDevice;
        char guid[128];
        std::snprintf(guid, sizeof guid, "{%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x}", d.Data1, d.Data2, d.Data3, d.Data4[0],
                      d.Data4[1], d.Data4[2], d.Data4[3], d.Data4[4], d.Data4[5], d.Data4[6], d.Data4[7]);
        WritePrivateProfileStringA("GUIDS", "3D", guid, "Quillon.ini");
    }
    if (Video.Init(640, 480, 16, 1, 1) != 1) return false;
    if (with3D && Video3D.Init() != 1) return false;
    PackSet.Add("LOOSE");
    return true;
}

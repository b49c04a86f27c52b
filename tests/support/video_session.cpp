/*
 * Brings up the engine's video for one test and takes it down again, resetting the process-wide
 * state it touched. The display format and the ini are in place before Video.Init runs, and
 * AppActive is raised only when that returns 1. The destructor does the same work after a failed
 * start.
 */
#include "video_session.h"

#include <cstdio>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "debug_log.h"
#include "platform/ddraw.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "platform/window.h"

std::string GuidText(const GUID& g) {
    char text[128];
    std::snprintf(text, sizeof text, "{%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                  g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

void WriteEngineIni(const GUID& driver, const GUID& device) {
    WritePrivateProfileStringA("GUIDS", "VIDEO", GuidText(driver).c_str(), "Quillon.ini");
    WritePrivateProfileStringA("GUIDS", "3D", GuidText(device).c_str(), "Quillon.ini");
}

VideoSession::VideoSession(bool windowed, bool display555) {
    FreshDebugLog();
    plat::SetDisplay555(display555);
    WriteEngineIni(GUID{}, IID_IDirect3DHALDevice);
    started_ = Video.Init(640, 480, 16, 1, windowed ? 1 : 0) == 1;
    if (started_) AppActive = 1;
}

VideoSession::~VideoSession() {
    Video.ReleaseVideo();
    // The window goes before its class, since Windows refuses to unregister a class that still has
    // windows.
    DestroyMainWindow();
    UnregisterClassA("Vornhal", nullptr);  // the next session registers it again
    plat::SetDisplay555(false);
    AppActive = 0;
}

// roombaker STAGE ROOM...: bakes room descriptions into the staging folder of the
// sample game (STAGE/<PACK>/<name in the pack>), with the door styles the rooms
// use. Renders on the engine's headless video with a Windows folder of its own.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "platform/d3d.h"
#include "platform/profile.h"
#include "tools/artfiles/ArtFiles.h"
#include "tools/roombaker/RoomBaker.h"
#include "tools/roombaker/RoomFiles.h"

namespace {

// Writes the GUID as eleven hex numbers in braces, the eight bytes of Data4 one by one and without
// leading zeros, so a Data1 of 0x0000000A comes out as a.
std::string GuidText(const GUID& g) {
    char text[128];
    std::snprintf(text, sizeof text, "{%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x}", g.Data1, g.Data2, g.Data3, g.Data4[0],
                  g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The engine's video and 3D device on the headless backend, configured in a
// Windows folder that lives as long as the session.
class RenderSession {
public:
    RenderSession() {
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
        // If it fails, folder_ stays empty and ok_ false.
        char pattern[] = "/tmp/roombaker.XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder_ = pattern;
        // The variables come before the profile writes and Video.Init, so that both run with the
        // new folder and the headless backend in the environment; setenv copies the text, so
        // pattern may go out of scope.
        setenv("BRENMOOR_WINDOWS_DIR", pattern, 1);
        setenv("BRENMOOR_BACKEND", "headless", 1);
        LogSwitches.enabled = 0;
        WritePrivateProfileStringA("GUIDS", "VIDEO", GuidText(GUID{}).c_str(), "Quillon.ini");
        WritePrivateProfileStringA("GUIDS", "3D", GuidText(IID_IDirect3DHALDevice).c_str(), "Quillon.ini");
        ok_ = Video.Init(room::kImageWidth, room::kImageHeight, 16, 1, 0) == 1 && Video3D.Init() == 1;
    }
    // Also runs when the constructor returned early, since the object still counts as constructed.
    // The 3D side goes before the video, the reverse of the start order.
    ~RenderSession() {
        ReleaseVideo3D();
        Video.ReleaseVideo();
        DestroyMainWindow();
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    bool ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: roombaker STAGE ROOM...\n");
        return 2;
    }
    const std::filesystem::path stage = argv[1];
    std::vector<room::Room> rooms;
    int lastStyle = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        room::Room r;
        std::string error;
        // When the file could not be read, ParseRoom is not called and error is still empty, hence
        // the fixed text.
        if (!in || !room::ParseRoom(text.str(), &r, &error)) {
            std::fprintf(stderr, "roombaker: %s: %s\n", argv[i], in ? error.c_str() : "cannot read");
            return 1;
        }
        for (const room::Door& d : r.doors) lastStyle = std::max(lastStyle, d.style);
        rooms.push_back(r);
    }
    // Starts only once every room has parsed, so a bad description ends the run before anything is
    // baked. Leaving main by return lets the destructor remove the temporary folder.
    RenderSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "roombaker: the headless video did not start\n");
        return 1;
    }
    const room::FileSink sink = [&](const std::string& pack, const std::string& name, const std::string& bytes) {
        return artfiles::WriteArtFile(stage / pack, name, bytes);
    };
    std::string error;
    for (const room::Room& r : rooms) {
        if (!room::BakeRoom(r, sink, &error)) {
            std::fprintf(stderr, "roombaker: %s: %s\n", r.name.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s: %zu cameras, %d planes, %zu doors\n", r.name.c_str(), r.cameras.size(), r.PlaneCount(),
                    r.doors.size());
    }
    // The styles are baked once for all rooms, given only the highest style number found, or 0
    // when there are no doors.
    if (!room::BakeDoorStyles(lastStyle, sink, &error)) {
        std::fprintf(stderr, "roombaker: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

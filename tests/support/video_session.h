#pragma once
// The engine's video system started for a test on the headless backend: a
// temporary game folder with its Windows folder, an engine ini naming the
// primary display driver and a 3D device, and VIDEO::Init at 640 x 480 x 16.

#include <string>

#include "game_folder.h"
#include "platform/types.h"

// A GUID in the engine ini's form "{%x,%x,...}".
std::string GuidText(const GUID& guid);
// Writes [GUIDS] VIDEO and 3D into the engine ini of the Windows folder.
void WriteEngineIni(const GUID& driver, const GUID& device);

class VideoSession {
public:
    // Starts video full screen (or windowed) on a 5:6:5 (or 5:5:5) display.
    explicit VideoSession(bool windowed = false, bool display555 = false);
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    bool started() const { return started_; }
    const TempGameFolder& folder() const { return folder_; }

private:
    TempGameFolder folder_;
    bool started_ = false;
};

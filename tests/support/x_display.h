#pragma once
// A private X server (Xvfb) for one test, so tests that move the pointer or
// take the keyboard focus cannot disturb each other on a shared display.

#include <string>
#include <vector>
#include <sys/types.h>

class PrivateXDisplay {
public:
    // Starts Xvfb with one screen (width x height x depth) and points DISPLAY at
    // it for this process and its children.
    explicit PrivateXDisplay(const char* screen = "1024x768x24");
    // Starts a nested X server (Xephyr) of that screen in a window of the X
    // server `host`, as a person runs one on a desktop, and points DISPLAY at it.
    PrivateXDisplay(const char* screen, const std::string& host);
    // Stops the server and gives DISPLAY its old value back.
    ~PrivateXDisplay();
    PrivateXDisplay(const PrivateXDisplay&) = delete;
    PrivateXDisplay& operator=(const PrivateXDisplay&) = delete;

    // True when the server runs.
    bool ok() const { return pid_ > 0 && !name_.empty(); }
    // Its display name, e.g. ":5".
    const std::string& name() const { return name_; }

private:
    // Runs the server's arguments (the display-number pipe's descriptor is
    // the third), with DISPLAY set to `host` for it when given.
    void Spawn(const char* program, std::vector<std::string> arguments, const std::string& host);

    pid_t pid_ = -1;
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The first line a shell command prints, without its end of line ("" when none).
std::string FirstLineOf(const std::string& command);
// The id of a visible window of the process (the first xdotool lists), or "".
std::string VisibleWindowOf(pid_t pid);
// Clicks at a point of a window's client area with xdotool; false when it fails.
bool ClickInWindow(const std::string& window, int x, int y);
// The window's picture as 8-bit RGB bytes (ImageMagick's import), or "" when
// it cannot be taken.
std::string WindowPicture(const std::string& window);

#pragma once
// Hooks that exist so tests can replace or inspect the platform: a clock that
// moves only when told, the frames and message boxes of the headless backend,
// the display device's settings, the headless sound output, recorded program
// starts and the input state. Only tests and test support see this header
// (the platform_testing target).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/types.h"

namespace plat {

// ---- Clock ---------------------------------------------------------------------
// Switches every clock to the test clock, set to ms milliseconds.
void SetTestClock(DWORD ms);
// Moves the test clock forward and wakes threads waiting for timers.
void AdvanceTestClock(DWORD ms);
// Back to the real clock.
void UseRealClock();
// True while the test clock is in use.
bool TestClockActive();

// ---- Abrupt exit ---------------------------------------------------------------
// Runs the AtAbruptExit handlers as a lost display does: on a thread of their
// own, waited for at most ms. True when they all ended in time.
bool RunAbruptExitHandlers(DWORD ms);

// ---- Headless backend ----------------------------------------------------------
// The last frame presented to a window, as given.
struct PresentedFrame {
    int width = 0, height = 0, pitch = 0;
    PixelFormat format = PixelFormat::Rgb565;
    std::vector<std::uint8_t> pixels;
};
// Copies the last frame of a window; false when none was presented.
bool GetPresentedFrame(HWND window, PresentedFrame& frame);

// A message box the headless backend answered.
struct MessageBoxRecord {
    HWND owner;
    std::string text, caption;
    UINT type;
};
// Queues the answer of the next headless message box (default: its first button).
void QueueMessageBoxAnswer(int answer);
// The message boxes shown so far, oldest first; the list is emptied.
std::vector<MessageBoxRecord> TakeMessageBoxes();
// Sets the headless screen size (1024 x 768 at start).
void SetHeadlessScreenSize(int width, int height);

// ---- Display device ------------------------------------------------------------
// Display pixel format of the 16-bit modes: 5:6:5 (default) or 5:5:5.
void SetDisplay555(bool on);
// Marks every video-memory surface lost, as a mode switch does on Windows.
void LoseSurfaces();
// Bytes of video memory; surfaces asking for more than is left fail (default 64 MiB).
void SetVideoMemory(DWORD bytes);
// A board that cannot blit into Z-buffers: while on, Blt and BltFast onto a
// Z-buffer surface fail (colour fills still work); locking and copying do not.
void RefuseZBufferBlits(bool on);

// ---- Drawing threads -----------------------------------------------------------
// While on, the software device splits even a small scene among its drawing
// threads (off: a scene of little work is drawn by the calling thread alone).
void SplitSmallScenes(bool on);

// ---- Sound ---------------------------------------------------------------------
// Headless backend: mixes the next frames of the output into out (left, right;
// kAudioOutputRate frames a second); false with the SDL2 backend, whose audio
// thread takes the output itself.
bool ReadMixedAudio(std::int16_t* out, std::size_t frames);
// Headless backend: whether DirectSoundCreate finds a device (true at start).
void SetHeadlessSoundDevice(bool present);

// ---- Shell ---------------------------------------------------------------------
// One start that ShellExecuteA recorded instead of doing it.
struct ShellStart {
    std::string file, parameters;
};
// While on, ShellExecuteA makes its checks and records a start instead of doing it.
void RecordShellStarts(bool on);
// The starts recorded so far, oldest first; the list is emptied.
std::vector<ShellStart> TakeShellStarts();

// ---- Input ---------------------------------------------------------------------
// Forgets every held key and button.
void ResetInputState();

}  // namespace plat

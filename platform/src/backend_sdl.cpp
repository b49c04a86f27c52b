// The SDL2 backend: one SDL window per top-level window, its frames written
// into the window's surface (shown_frame.h), host events turned into input
// (input.h). SDL runs on the thread that chose the backend; windows are
// created and pumped on that thread.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "internal.h"
#include "frames.h"
#include "pacer.h"
#include "shown_frame.h"
#include "platform/cp1252.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/threads.h"

namespace plat::detail {

namespace {

// Virtual keys by SDL scan code (USB usage ids) for the keys whose code does
// not follow the layout.
constexpr std::array<BYTE, 232> MakeVirtualKeys() {
    std::array<BYTE, 232> t{};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<BYTE>('A' + i);
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<BYTE>('1' + i);
    t[SDL_SCANCODE_0] = '0';
    t[SDL_SCANCODE_RETURN] = VK_RETURN; t[SDL_SCANCODE_ESCAPE] = VK_ESCAPE;
    t[SDL_SCANCODE_BACKSPACE] = VK_BACK; t[SDL_SCANCODE_TAB] = VK_TAB; t[SDL_SCANCODE_SPACE] = VK_SPACE;
    t[SDL_SCANCODE_MINUS] = VK_OEM_MINUS; t[SDL_SCANCODE_EQUALS] = VK_OEM_PLUS;
    t[SDL_SCANCODE_LEFTBRACKET] = VK_OEM_4; t[SDL_SCANCODE_RIGHTBRACKET] = VK_OEM_6;
    t[SDL_SCANCODE_BACKSLASH] = VK_OEM_5; t[SDL_SCANCODE_NONUSHASH] = VK_OEM_5;
    t[SDL_SCANCODE_SEMICOLON] = VK_OEM_1; t[SDL_SCANCODE_APOSTROPHE] = VK_OEM_7;
    t[SDL_SCANCODE_GRAVE] = VK_OEM_3; t[SDL_SCANCODE_COMMA] = VK_OEM_COMMA;
    t[SDL_SCANCODE_PERIOD] = VK_OEM_PERIOD; t[SDL_SCANCODE_SLASH] = VK_OEM_2;
    t[SDL_SCANCODE_CAPSLOCK] = VK_CAPITAL;
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<BYTE>(VK_F1 + i);
    t[SDL_SCANCODE_PRINTSCREEN] = VK_SNAPSHOT; t[SDL_SCANCODE_SCROLLLOCK] = VK_SCROLL;
    t[SDL_SCANCODE_PAUSE] = VK_PAUSE; t[SDL_SCANCODE_INSERT] = VK_INSERT; t[SDL_SCANCODE_HOME] = VK_HOME;
    t[SDL_SCANCODE_PAGEUP] = VK_PRIOR; t[SDL_SCANCODE_DELETE] = VK_DELETE; t[SDL_SCANCODE_END] = VK_END;
    t[SDL_SCANCODE_PAGEDOWN] = VK_NEXT; t[SDL_SCANCODE_RIGHT] = VK_RIGHT; t[SDL_SCANCODE_LEFT] = VK_LEFT;
    t[SDL_SCANCODE_DOWN] = VK_DOWN; t[SDL_SCANCODE_UP] = VK_UP; t[SDL_SCANCODE_NUMLOCKCLEAR] = VK_NUMLOCK;
    t[SDL_SCANCODE_KP_DIVIDE] = VK_DIVIDE; t[SDL_SCANCODE_KP_MULTIPLY] = VK_MULTIPLY;
    t[SDL_SCANCODE_KP_MINUS] = VK_SUBTRACT; t[SDL_SCANCODE_KP_PLUS] = VK_ADD;
    t[SDL_SCANCODE_KP_ENTER] = VK_RETURN;
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<BYTE>(VK_NUMPAD1 + i);
    t[SDL_SCANCODE_KP_0] = VK_NUMPAD0; t[SDL_SCANCODE_KP_PERIOD] = VK_DECIMAL;
    t[SDL_SCANCODE_NONUSBACKSLASH] = VK_OEM_102; t[SDL_SCANCODE_APPLICATION] = VK_APPS;
    t[SDL_SCANCODE_LCTRL] = VK_LCONTROL; t[SDL_SCANCODE_LSHIFT] = VK_LSHIFT; t[SDL_SCANCODE_LALT] = VK_LMENU;
    t[SDL_SCANCODE_LGUI] = VK_LWIN; t[SDL_SCANCODE_RCTRL] = VK_RCONTROL; t[SDL_SCANCODE_RSHIFT] = VK_RSHIFT;
    t[SDL_SCANCODE_RALT] = VK_RMENU; t[SDL_SCANCODE_RGUI] = VK_RWIN;
    return t;
}
constexpr auto kVirtualKeys = MakeVirtualKeys();

UINT VirtualKey(const SDL_Keysym& key) {
    // Letters follow the layout, as Windows' virtual keys do.
    if (key.sym >= 'a' && key.sym <= 'z') return static_cast<UINT>(key.sym - 'a' + 'A');
    const auto code = static_cast<std::size_t>(key.scancode);
    return code < kVirtualKeys.size() ? kVirtualKeys[code] : 0;
}

// How far a window's presents may run ahead of its display's cadence: the
// client's loading screen shows a frame after each step of its start-up, and
// a start-up is over in well under this.
constexpr auto kRunAhead = std::chrono::milliseconds(333);

struct HostWindow {
    SDL_Window* window = nullptr;
    ShownFrame shown;          // what the window's surface shows
    bool redraw = true;        // the next frame is written whole (the surface is new or was exposed)
    ShownRect viewport{};      // where the last frame landed in the window
    int frameWidth = 0, frameHeight = 0;
    std::vector<std::uint32_t> scratch;  // the picture, for a surface that is not XRGB
    bool fullscreen = false;
    int logicalWidth = 0, logicalHeight = 0;  // the presentation's size in full screen
    bool bordered = false;
    RECT windowed{};  // client area to return to from full screen
    FramePacer pacer{kRunAhead};
};

// Presents are paced to the display's refresh unless BRENMOOR_FRAME_PACING=0
// asks for free-running frames (benchmarks and tests that count frames).
bool FramePacing() {
    static const bool pacing = [] {
        const char* env = std::getenv("BRENMOOR_FRAME_PACING");
        return !(env && std::strcmp(env, "0") == 0);
    }();
    return pacing;
}

// Xlib ends the process with exit(1) when the connection to the X server
// breaks, from inside whichever call met the break and with its own lock
// held. Its I/O error handler notes the loss on the way, so that the
// backend's destruction during that exit makes no X call: destroying a window
// would wait for an X event that never comes. Before returning it has the
// AtAbruptExit handlers end the program's threads (the network library's say
// goodbye to their servers), waiting a bounded time and taking no lock of
// ours under Xlib's. (The handler must not keep the process going: SDL would
// go on using the dead connection.) Xlib is loaded by SDL, so its setter is
// looked up there.
std::atomic<bool> g_displayLost{false};
constexpr DWORD kAbruptExitWaitMs = 5000;

int NoteLostDisplay(Display*) {
    g_displayLost = true;
    std::fprintf(stderr, "The connection to the X display was lost\n");
    if (!plat::RunAbruptExitHandlers(kAbruptExitWaitMs))
        std::fprintf(stderr, "The program's threads did not end in time\n");
    return 0;
}

void WatchDisplay() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!x11) return;
        if (auto set = reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(x11, "XSetIOErrorHandler")))
            set(NoteLostDisplay);
        dlclose(x11);
    });
}

class SdlBackend final : public BackendImpl {
public:
    SdlBackend() : thread_(GetCurrentThreadId()) {}

    ~SdlBackend() override {
        if (g_displayLost) return;
        for (auto& [hwnd, host] : windows_) release(host);
        for (SDL_Cursor* cursor : cursors_)
            if (cursor) SDL_FreeCursor(cursor);
        // The video subsystem stays up: quitting it unloads the X libraries,
        // and the process may still show windows through another backend.
    }

    Backend kind() const override { return Backend::Sdl; }

    SIZE screenSize() override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {640, 480};
        return {mode.w, mode.h};
    }

    void createWindow(HWND hwnd, const std::string& title, RECT client, DWORD style) override {
        if (!onSdlThread()) return;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!(style & (WS_CAPTION | WS_THICKFRAME))) flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        HostWindow host;
        host.window = SDL_CreateWindow(plat::Cp1252ToUtf8(title).c_str(), client.left, client.top,
                                       std::max<int>(1, client.right - client.left),
                                       std::max<int>(1, client.bottom - client.top), flags);
        if (!host.window) {
            std::fprintf(stderr, "SDL window not created: %s\n", SDL_GetError());
            return;
        }
        host.windowed = client;
        host.bordered = !(flags & SDL_WINDOW_BORDERLESS);
        windows_[hwnd] = host;
        WatchDisplay();
    }

    void destroyWindow(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end()) return;
        release(it->second);
        windows_.erase(it);
    }

    void showWindow(HWND hwnd, int how) override {
        SDL_Window* window = find(hwnd);
        if (!window) return;
        switch (how) {
        case SW_HIDE: SDL_HideWindow(window); break;
        case SW_MINIMIZE: SDL_MinimizeWindow(window); break;
        case SW_RESTORE: SDL_RestoreWindow(window); break;
        default:
            SDL_ShowWindow(window);
            SDL_RaiseWindow(window);
            break;
        }
    }

    void placeWindow(HWND hwnd, RECT client) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end()) return;
        it->second.windowed = client;
        if (!it->second.fullscreen) place(it->second.window, client);
    }

    void setTitle(HWND hwnd, const std::string& title) override {
        if (SDL_Window* window = find(hwnd)) SDL_SetWindowTitle(window, plat::Cp1252ToUtf8(title).c_str());
    }

    // The frame goes into the window's surface in software: exact pixels at
    // 1:1, no GL driver needed, and only what changed is written and shown.
    bool present(HWND hwnd, const void* pixels, int width, int height, int pitch, PixelFormat format) override {
        auto it = windows_.find(hwnd);
        const int bytesPerPixel = format == PixelFormat::Xrgb8888 ? 4 : 2;
        if (!onSdlThread() || it == windows_.end() || !it->second.window || !pixels || width <= 0 || height <= 0 ||
            pitch < width * bytesPerPixel)
            return false;
        HostWindow& host = it->second;
        SDL_Surface* surface = SDL_GetWindowSurface(host.window);
        if (!surface || surface->w <= 0 || surface->h <= 0) return false;
        const bool fit = host.fullscreen && host.logicalWidth > 0 && host.logicalHeight > 0;
        host.viewport = FitViewport(width, height, surface->w, surface->h, fit);
        host.frameWidth = width, host.frameHeight = height;
        // Straight into the surface when it is XRGB, else through a picture converted by SDL.
        const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                            surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        std::uint32_t* picture = static_cast<std::uint32_t*>(surface->pixels);
        int picturePitch = surface->pitch;
        if (!direct) {
            host.scratch.resize(static_cast<std::size_t>(surface->w) * surface->h);
            picture = host.scratch.data(), picturePitch = surface->w * 4;
        }
        const std::vector<ShownRect> written = host.shown.Show(pixels, width, height, pitch, format, picture, surface->w,
                                                               surface->h, picturePitch, host.viewport, host.redraw);
        host.redraw = false;
        if (!direct)
            for (const ShownRect& r : written)
                SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, picture + static_cast<std::size_t>(r.y) * surface->w + r.x,
                                  picturePitch, surface->format->format,
                                  static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(r.y) * surface->pitch +
                                      static_cast<std::size_t>(r.x) * surface->format->BytesPerPixel,
                                  surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        pace(host);
        if (written.empty()) return true;
        std::vector<SDL_Rect> rects;
        for (const ShownRect& r : written) rects.push_back({r.x, r.y, r.w, r.h});
        if (SDL_UpdateWindowSurfaceRects(host.window, rects.data(), static_cast<int>(rects.size())) != 0) {
            host.redraw = true;  // the window is shown whole next time
            return false;
        }
        return true;
    }

    // Full screen is a borderless window over the whole display: it needs no
    // window manager and no mode change, and the frame is scaled to it.
    bool setFullscreen(HWND hwnd, int width, int height) override {
        auto it = windows_.find(hwnd);
        if (!onSdlThread() || it == windows_.end()) return false;
        HostWindow& host = it->second;
        host.fullscreen = width > 0 && height > 0;
        if (host.fullscreen) {
            const SIZE screen = screenSize();
            SDL_SetWindowBordered(host.window, SDL_FALSE);
            place(host.window, {0, 0, screen.cx, screen.cy});
            SDL_RaiseWindow(host.window);
        } else {
            SDL_SetWindowBordered(host.window, host.bordered ? SDL_TRUE : SDL_FALSE);
            place(host.window, host.windowed);
        }
        // The presentation is letterboxed into the display and the pointer mapped back to it.
        host.logicalWidth = host.fullscreen ? width : 0;
        host.logicalHeight = host.fullscreen ? height : 0;
        host.redraw = true;
        return true;
    }

    unsigned long nativeId(HWND hwnd) override {
        SDL_Window* window = find(hwnd);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
        return static_cast<unsigned long>(info.info.x11.window);
    }

    int pollInterval() override { return onSdlThread() && !windows_.empty() ? 5 : -1; }

    void pump() override {
        if (!onSdlThread()) return;
        SDL_Event event;
        // A queue that never runs empty lets them go after a while all the same:
        // no key stays held.
        const bool due = drained_ || SDL_TICKS_PASSED(SDL_GetTicks(), heldSince_ + kLongestHoldMs);
        if (!due && !heldBack_.empty()) {
            // Still the drain that held them back: what comes now waits behind them.
            while (SDL_PollEvent(&event)) heldBack_.push_back(event);
            return;
        }
        std::vector<SDL_Event> events;
        if (due) {
            events.swap(heldBack_);
            pressedThisDrain_.clear();
            drained_ = false;
        }
        while (SDL_PollEvent(&event)) events.push_back(event);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const SDL_Event& e = events[i];
            if (!NotePress(e)) {
                heldBack_.assign(events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
                heldSince_ = SDL_GetTicks();
                return;
            }
            switch (e.type) {
            case SDL_WINDOWEVENT: windowEvent(e.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                HWND hwnd = handleOf(e.key.windowID);
                const UINT vk = VirtualKey(e.key.keysym);
                if (!hwnd || !vk) break;
                if (e.type == SDL_KEYUP) {
                    KeyInput(hwnd, vk, false);
                    break;
                }
                // The text this key typed follows it; the key-down carries it to TranslateMessage.
                std::string text;
                if (i + 1 < events.size() && events[i + 1].type == SDL_TEXTINPUT) {
                    text = plat::Utf8ToCp1252(events[i + 1].text.text);
                    ++i;
                }
                KeyInput(hwnd, vk, true, text.c_str());
                break;
            }
            case SDL_TEXTINPUT:
                if (HWND hwnd = handleOf(e.text.windowID)) TextInput(hwnd, plat::Utf8ToCp1252(e.text.text).c_str());
                break;
            case SDL_MOUSEMOTION:
                if (HWND hwnd = handleOf(e.motion.windowID)) {
                    int x = e.motion.x, y = e.motion.y;
                    toFrame(hwnd, &x, &y);
                    MouseMoveInput(hwnd, x, y);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                HWND hwnd = handleOf(e.button.windowID);
                MouseButton button;
                if (!hwnd || !ButtonOf(e.button.button, button)) break;
                int x = e.button.x, y = e.button.y;
                toFrame(hwnd, &x, &y);
                MouseButtonInput(hwnd, button, e.type == SDL_MOUSEBUTTONDOWN, x, y);
                break;
            }
            case SDL_MOUSEWHEEL: {
                HWND hwnd = handleOf(e.wheel.windowID);
                if (!hwnd || e.wheel.y == 0) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                toFrame(hwnd, &x, &y);
                const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                MouseWheelInput(hwnd, notches, x, y);
                break;
            }
            default: break;
            }
        }
    }

    int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        struct Buttons { UINT type; std::vector<std::pair<int, const char*>> list; };
        static const Buttons kButtons[] = {
            {MB_OK, {{IDOK, "OK"}}},
            {MB_OKCANCEL, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
            {MB_ABORTRETRYIGNORE, {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}},
            {MB_YESNOCANCEL, {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}},
            {MB_YESNO, {{IDYES, "Yes"}, {IDNO, "No"}}},
            {MB_RETRYCANCEL, {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}},
        };
        const Buttons* set = &kButtons[0];
        for (const Buttons& b : kButtons)
            if (b.type == (type & MB_TYPEMASK)) set = &b;
        const std::size_t defaultIndex = (type >> 8) & 0xF;
        std::vector<SDL_MessageBoxButtonData> buttons;
        int escape = -1;
        for (std::size_t i = 0; i < set->list.size(); ++i) {
            Uint32 flags = i == defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
            if (set->list[i].first == IDCANCEL || set->list.size() == 1) {
                flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
                escape = set->list[i].first;
            }
            buttons.push_back({flags, set->list[i].first, set->list[i].second});
        }
        const UINT icon = type & MB_ICONMASK;
        const std::string utf8Text = plat::Cp1252ToUtf8(text), utf8Caption = plat::Cp1252ToUtf8(caption);
        HWND top;
        {
            Lock lock(StateMutex());
            top = TopLevelLocked(owner);
        }
        SDL_MessageBoxData data{icon == MB_ICONHAND           ? SDL_MESSAGEBOX_ERROR
                                : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                             : SDL_MESSAGEBOX_INFORMATION,
                                onSdlThread() ? find(top) : nullptr, utf8Caption.c_str(), utf8Text.c_str(),
                                static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
            return escape >= 0 ? escape : FirstButton(type);
        return pressed;
    }

    void setCursor(bool visible, int stockIndex) override {
        if (!onSdlThread()) return;
        static constexpr SDL_SystemCursor kStock[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
                                                      SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_CROSSHAIR,
                                                      SDL_SYSTEM_CURSOR_HAND};
        const int index = stockIndex < 0 ? 0 : stockIndex;
        if (!cursors_[index]) cursors_[index] = SDL_CreateSystemCursor(kStock[index]);
        if (cursors_[index]) SDL_SetCursor(cursors_[index]);
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void clipCursor(HWND hwnd, bool clip) override {
        if (!onSdlThread()) return;
        if (SDL_Window* window = find(hwnd)) SDL_SetWindowGrab(window, clip ? SDL_TRUE : SDL_FALSE);
    }

    void drainEnded() override {
        if (onSdlThread()) drained_ = true;
    }

private:
    bool onSdlThread() const { return GetCurrentThreadId() == thread_; }

    // Notes a key or button going down; false for the release of one that went
    // down in this drain of the queue: it waits for the next drain (and all
    // after it, to keep their order), so that a program polling its key
    // tables once a frame sees a press however short, at any frame rate.
    bool NotePress(const SDL_Event& e) {
        switch (e.type) {
        case SDL_KEYDOWN: pressedThisDrain_.insert(PressOf(e)); return true;
        case SDL_MOUSEBUTTONDOWN: pressedThisDrain_.insert(PressOf(e)); return true;
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONUP: return pressedThisDrain_.count(PressOf(e)) == 0;
        default: return true;
        }
    }
    static std::pair<bool, int> PressOf(const SDL_Event& e) {
        const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        return {key, key ? static_cast<int>(e.key.keysym.scancode) : static_cast<int>(e.button.button)};
    }

    // A point of a full-screen window in the presentation's pixels, as the frame shows it.
    void toFrame(HWND hwnd, int* x, int* y) {
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || !it->second.fullscreen || it->second.logicalWidth <= 0) return;
        const HostWindow& host = it->second;
        int w = 0, h = 0;
        SDL_GetWindowSize(host.window, &w, &h);
        const ShownRect v = FitViewport(host.logicalWidth, host.logicalHeight, w, h, true);
        PictureToFrame(v, host.logicalWidth, host.logicalHeight, x, y);
    }

    SDL_Window* find(HWND hwnd) {
        auto it = windows_.find(hwnd);
        return it == windows_.end() ? nullptr : it->second.window;
    }

    HWND handleOf(Uint32 windowId) {
        SDL_Window* window = SDL_GetWindowFromID(windowId);
        for (auto& [hwnd, host] : windows_)
            if (host.window == window) return hwnd;
        return nullptr;
    }

    // The window surface cannot wait for the vertical
    // blank: a window is shown at most once per refresh interval of its display
    // (60 Hz when the display gives no rate), past a short run ahead of that
    // cadence, so that a program presenting in a loop sleeps instead of spinning.
    static void pace(HostWindow& host) {
        if (!FramePacing()) return;
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(host.window);
        int rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
        if (rate <= 0 || rate > 1000) rate = 60;
        using Clock = FramePacer::Clock;
        const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        const auto now = Clock::now();
        const auto at = host.pacer.Show(now, interval);
        if (at <= now) return;
        NotePacedPresent();
        std::this_thread::sleep_until(at);
    }

    static void place(SDL_Window* window, RECT client) {
        SDL_SetWindowPosition(window, client.left, client.top);
        SDL_SetWindowSize(window, std::max<int>(1, client.right - client.left),
                          std::max<int>(1, client.bottom - client.top));
    }

    static bool ButtonOf(Uint8 sdlButton, MouseButton& button) {
        switch (sdlButton) {
        case SDL_BUTTON_LEFT: button = MouseButton::Left; return true;
        case SDL_BUTTON_RIGHT: button = MouseButton::Right; return true;
        case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; return true;
        default: return false;
        }
    }

    void windowEvent(const SDL_WindowEvent& e) {
        HWND hwnd = handleOf(e.windowID);
        if (!hwnd) return;
        const bool fullscreen = windows_[hwnd].fullscreen;
        switch (e.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            windows_[hwnd].redraw = true;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen) HostMovedWindow(hwnd, e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            windows_[hwnd].redraw = true;
            if (!fullscreen) HostResizedWindow(hwnd, e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: HostMinimizedWindow(hwnd, true); break;
        case SDL_WINDOWEVENT_RESTORED: HostMinimizedWindow(hwnd, false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            FocusInput(hwnd, true);
            // A paint wakes a program that sleeps in GetMessageA while inactive.
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: FocusInput(hwnd, false); break;
        case SDL_WINDOWEVENT_CLOSE: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        default: break;
        }
    }

    static void release(HostWindow& host) {
        if (host.window) SDL_DestroyWindow(host.window);
        host = {};
    }

    DWORD thread_;
    std::map<HWND, HostWindow> windows_;
    // Events from a release onwards held back to the next drain, the keys and
    // buttons pressed in this one, and whether the calling thread's queue ran
    // empty since (the drain's end).
    std::vector<SDL_Event> heldBack_;
    std::set<std::pair<bool, int>> pressedThisDrain_;
    bool drained_ = false;
    Uint32 heldSince_ = 0;
    static constexpr Uint32 kLongestHoldMs = 250;
    std::array<SDL_Cursor*, 5> cursors_{};
};

}  // namespace

std::unique_ptr<BackendImpl> MakeSdlBackend() {
    // The window surface stays in X memory: no GL
    // driver (and its threads) behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Ctrl+C and SIGTERM end the program as they would any other; SDL's own
    // handlers would turn them into a quit event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that activates a window is a click, as on Windows; SDL would
    // drop one that it handles within 10 ms of the window gaining the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video not started: %s\n", SDL_GetError());
        return nullptr;
    }
    // When no display answers, SDL falls back to drivers that show nothing:
    // windows there would wait for a player who can never see them.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && !asked && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                             std::strcmp(driver, "evdev") == 0)) {
        std::fprintf(stderr, "SDL video has no display (driver %s)\n", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

}  // namespace plat::detail

// The SDL2 backend: one SDL window and software renderer per top-level window,
// host events turned into input (input.h). SDL runs on the thread that chose
// the backend; windows are created and pumped on that thread.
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
#include <thread>

#include "internal.h"
#include "platform/cp1252.h"
#include "platform/input.h"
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

struct HostWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    bool fullscreen = false;
    bool bordered = false;
    RECT windowed{};  // client area to return to from full screen
    std::chrono::steady_clock::time_point nextShow{};  // the earliest time of the next present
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

// 16-bit pixels to XRGB with each channel's top bits repeated below, so full
// channels become 255 and the result does not depend on the renderer.
const std::vector<std::uint32_t>& ExpansionTable(PixelFormat format) {
    static const auto build = [](int greenBits) {
        std::vector<std::uint32_t> table(65536);
        const int redShift = 5 + greenBits;
        auto expand = [](unsigned v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
        for (unsigned p = 0; p < 65536; ++p) {
            const unsigned r = (p >> redShift) & 31, g = (p >> 5) & ((1u << greenBits) - 1), b = p & 31;
            table[p] = expand(r, 5) << 16 | expand(g, greenBits) << 8 | expand(b, 5);
        }
        return table;
    };
    static const std::vector<std::uint32_t> rgb565 = build(6), rgb555 = build(5);
    return format == PixelFormat::Rgb565 ? rgb565 : rgb555;
}

// Xlib ends the process with exit(1) when the connection to the X server
// breaks, from inside whichever call met the break. Its I/O error handler
// notes the loss on the way, so that the backend's destruction during that
// exit makes no X call: destroying a window would wait for an X event that
// never comes. (The handler must not keep the process going: SDL would go on
// using the dead connection.) Xlib is loaded by SDL, so its setter is looked
// up there.
std::atomic<bool> g_displayLost{false};

int NoteLostDisplay(Display*) {
    g_displayLost = true;
    std::fprintf(stderr, "The connection to the X display was lost\n");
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
        // Software rendering: exact pixels at 1:1 and no GL driver needed.
        host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_SOFTWARE);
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

    bool present(HWND hwnd, const void* pixels, int width, int height, int pitch, PixelFormat format) override {
        auto it = windows_.find(hwnd);
        const int bytesPerPixel = format == PixelFormat::Xrgb8888 ? 4 : 2;
        if (!onSdlThread() || it == windows_.end() || !it->second.renderer || !pixels || width <= 0 ||
            height <= 0 || pitch < width * bytesPerPixel)
            return false;
        HostWindow& host = it->second;
        if (!host.texture || host.textureWidth != width || host.textureHeight != height) {
            if (host.texture) SDL_DestroyTexture(host.texture);
            host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             width, height);
            host.textureWidth = width;
            host.textureHeight = height;
            if (!host.texture) return false;
        }
        void* texels = nullptr;
        int texelPitch = 0;
        if (format == PixelFormat::Xrgb8888) {
            SDL_UpdateTexture(host.texture, nullptr, pixels, pitch);
        } else if (SDL_LockTexture(host.texture, nullptr, &texels, &texelPitch) == 0) {
            // Converted straight into the texture's memory: no copy between.
            const auto& table = ExpansionTable(format);
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(pixels) +
                                                                          static_cast<std::size_t>(y) * pitch);
                auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) +
                                                             static_cast<std::size_t>(y) * texelPitch);
                for (int x = 0; x < width; ++x) out[x] = table[row[x]];
            }
            SDL_UnlockTexture(host.texture);
        } else {
            return false;
        }
        // A frame that fills the window exactly leaves nothing to clear around it.
        int outputWidth = 0, outputHeight = 0;
        if (SDL_GetRendererOutputSize(host.renderer, &outputWidth, &outputHeight) != 0 || outputWidth != width ||
            outputHeight != height) {
            SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
            SDL_RenderClear(host.renderer);
        }
        SDL_RenderCopy(host.renderer, host.texture, nullptr, nullptr);
        pace(host);
        SDL_RenderPresent(host.renderer);
        return true;
    }

    // Full screen is a borderless window over the whole display: it needs no
    // window manager and no mode change, and the renderer scales the frame.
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
        // The renderer letterboxes the presentation and maps the pointer back to it.
        if (host.renderer)
            SDL_RenderSetLogicalSize(host.renderer, host.fullscreen ? width : 0, host.fullscreen ? height : 0);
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
        std::vector<SDL_Event> events;
        SDL_Event event;
        while (SDL_PollEvent(&event)) events.push_back(event);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const SDL_Event& e = events[i];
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
                if (HWND hwnd = handleOf(e.motion.windowID)) MouseMoveInput(hwnd, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                HWND hwnd = handleOf(e.button.windowID);
                MouseButton button;
                if (!hwnd || !ButtonOf(e.button.button, button)) break;
                MouseButtonInput(hwnd, button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
                break;
            }
            case SDL_MOUSEWHEEL: {
                HWND hwnd = handleOf(e.wheel.windowID);
                if (!hwnd || e.wheel.y == 0) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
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

private:
    bool onSdlThread() const { return GetCurrentThreadId() == thread_; }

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

    // The software renderer's window surface cannot wait for the vertical
    // blank: a window is shown at most once per refresh interval of its display
    // (60 Hz when the display gives no rate), so that a program presenting in a
    // loop sleeps instead of spinning.
    static void pace(HostWindow& host) {
        if (!FramePacing()) return;
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(host.window);
        int rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
        if (rate <= 0 || rate > 1000) rate = 60;
        using Clock = std::chrono::steady_clock;
        const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        auto now = Clock::now();
        if (now < host.nextShow) {
            std::this_thread::sleep_until(host.nextShow);
            now = host.nextShow;
        }
        // A late frame starts the cadence anew rather than hurrying the ones after it.
        host.nextShow = now + interval;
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
        case SDL_WINDOWEVENT_EXPOSED: InvalidateRect(hwnd, nullptr, FALSE); break;
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen) HostMovedWindow(hwnd, e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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
        if (host.texture) SDL_DestroyTexture(host.texture);
        if (host.renderer) SDL_DestroyRenderer(host.renderer);
        if (host.window) SDL_DestroyWindow(host.window);
        host = {};
    }

    DWORD thread_;
    std::map<HWND, HostWindow> windows_;
    std::array<SDL_Cursor*, 5> cursors_{};
};

}  // namespace

std::unique_ptr<BackendImpl> MakeSdlBackend() {
    // The window surface of the software renderer stays in X memory: no GL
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

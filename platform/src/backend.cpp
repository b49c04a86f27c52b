// Backend choice and the headless backend: frames and message boxes are kept
// for tests, input comes from tests through input.h.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "internal.h"
#include "platform/testing.h"

namespace plat::detail {

namespace {

// Keeps one backend for the process, makes it on first use, and supplies the in-memory one that
// stands in for a display. Calls go through TheBackend, which normally just reads an atomic
// pointer and takes g_backendMutex only when that is null. UseBackend swaps the backend, but only
// while there are no windows. The test functions at the end reach the in-memory object through
// Headless and take its own mutex_, the lock present and messageBox store under; with SDL in use
// they return false or nothing, or have no effect.
class HeadlessBackend final : public BackendImpl {
public:
    Backend kind() const override { return Backend::Headless; }

    SIZE screenSize() override {
        std::lock_guard lock(mutex_);
        return screen_;
    }

    void destroyWindow(HWND hwnd) override {
        std::lock_guard lock(mutex_);
        frames_.erase(hwnd);
    }

    bool present(HWND hwnd, const void* pixels, int width, int height, int pitch, PixelFormat format) override {
        const int bytesPerPixel = format == PixelFormat::Xrgb8888 ? 4 : 2;
        // The pitch is in bytes, so a 640-pixel row needs at least 2560 in Xrgb8888 and 1280 in
        // the two-byte formats.
        if (!pixels || width <= 0 || height <= 0 || pitch < width * bytesPerPixel) return false;
        // The window's last frame is overwritten in place: a frame allocates nothing.
        std::lock_guard lock(mutex_);
        PresentedFrame& frame = frames_[hwnd];
        // The stored pitch leaves out the caller's row padding: 3 Xrgb8888 pixels passed with a
        // pitch of 16 are kept with a pitch of 12. This is why the rows are copied one by one.
        frame.width = width, frame.height = height, frame.pitch = width * bytesPerPixel, frame.format = format;
        frame.pixels.resize(static_cast<std::size_t>(frame.pitch) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y) * frame.pitch,
                        static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch,
                        static_cast<std::size_t>(frame.pitch));
        return true;
    }

    int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        std::lock_guard lock(mutex_);
        boxes_.push_back(MessageBoxRecord{owner, text, caption, type});
        // With no answer queued the box returns at once, so a test never blocks here.
        if (answers_.empty()) return FirstButton(type);
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::mutex mutex_;
    SIZE screen_{1024, 768};
    std::map<HWND, PresentedFrame> frames_;
    std::vector<MessageBoxRecord> boxes_;
    std::deque<int> answers_;
};

// The backend in use, read without a lock once made: every message call asks
// for it, some with another library's lock held (Xlib's, while it ends the
// process from inside a call). The mutex guards making and replacing it.
std::atomic<BackendImpl*> g_current{nullptr};
std::mutex g_backendMutex;
// The destructor body runs before the member is destroyed, so g_current is already null when the
// backend is deleted at exit.
struct BackendHolder {
    std::unique_ptr<BackendImpl> backend;
    ~BackendHolder() { g_current.store(nullptr); }
} g_holder;
Backend g_choice = Backend::Headless;

// The environment variable overrides the program's choice; a value other than the two names is
// ignored.
Backend WantedBackend() {
    if (const char* env = std::getenv("BRENMOOR_BACKEND")) {
        if (std::strcmp(env, "headless") == 0) return Backend::Headless;
        if (std::strcmp(env, "sdl") == 0) return Backend::Sdl;
    }
    return g_choice;
}

// The kind check is what makes the cast valid. Asking may itself create the backend.
HeadlessBackend* Headless() {
    return TheBackend().kind() == Backend::Headless ? static_cast<HeadlessBackend*>(&TheBackend()) : nullptr;
}

}  // namespace

// Makes the wanted backend the one in use. Lock held.
BackendImpl& MakeBackendLocked() {
    std::unique_ptr<BackendImpl>& backend = g_holder.backend;
    if (WantedBackend() == Backend::Sdl) {
        backend = MakeSdlBackend();
        if (!backend) std::fprintf(stderr, "SDL2 backend unavailable, running headless\n");
    }
    // Covers both the headless choice and a failed SDL start. The holder must be empty on entry,
    // or a headless choice would keep the old backend.
    if (!backend) backend = MakeHeadlessBackend();
    g_current.store(backend.get(), std::memory_order_release);
    return *backend;
}

BackendImpl& TheBackend() {
    if (BackendImpl* backend = g_current.load(std::memory_order_acquire)) return *backend;
    std::lock_guard lock(g_backendMutex);
    // Checked again under the lock, since another thread may have made the backend after the
    // atomic read.
    return g_holder.backend ? *g_holder.backend : MakeBackendLocked();
}

std::unique_ptr<BackendImpl> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

// The mask drops icon and default-button bits, so MB_YESNO with an icon still gives IDYES.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

// With windows open the choice is only stored, and a backend already made stays in use.
void UseBackend(Backend backend) {
    bool anyWindow;
    {
        Lock lock(StateMutex());
        anyWindow = !AllWindows().empty();
    }
    std::lock_guard lock(g_backendMutex);
    g_choice = backend;
    if (anyWindow) return;
    // Kept, not freed: another thread may still be inside the old one.
    static std::vector<std::unique_ptr<BackendImpl>> retired;
    // Until MakeBackendLocked stores the new pointer, g_current still names this object, so it has
    // to stay alive.
    if (g_holder.backend) retired.push_back(std::move(g_holder.backend));
    // Started now, so SDL belongs to the thread that chose it.
    MakeBackendLocked();
}

Backend ActiveBackend() { return TheBackend().kind(); }

// False means a display was wanted but not obtained; headless requested through the environment
// counts as success.
bool UseDisplayBackend() {
    UseBackend(Backend::Sdl);
    const char* forced = std::getenv("BRENMOOR_BACKEND");
    const bool headlessAsked = forced && std::strcmp(forced, "headless") == 0;
    return headlessAsked || ActiveBackend() == Backend::Sdl;
}

bool PresentWindow(HWND window, const void* pixels, int width, int height, int pitch, PixelFormat format) {
    if (!IsWindow(window)) return false;
    return TheBackend().present(window, pixels, width, height, pitch, format);
}

bool SetWindowFullscreen(HWND window, int width, int height) {
    if (!IsWindow(window)) return false;
    return TheBackend().setFullscreen(window, width, height);
}

unsigned long NativeWindowId(HWND window) { return TheBackend().nativeId(window); }

bool GetPresentedFrame(HWND window, PresentedFrame& frame) {
    HeadlessBackend* headless = Headless();
    if (!headless) return false;
    std::lock_guard lock(headless->mutex_);
    auto it = headless->frames_.find(window);
    if (it == headless->frames_.end()) return false;
    frame = it->second;
    return true;
}

void QueueMessageBoxAnswer(int answer) {
    if (HeadlessBackend* headless = Headless()) {
        std::lock_guard lock(headless->mutex_);
        headless->answers_.push_back(answer);
    }
}

std::vector<MessageBoxRecord> TakeMessageBoxes() {
    HeadlessBackend* headless = Headless();
    if (!headless) return {};
    std::lock_guard lock(headless->mutex_);
    // The exchange empties the list, so each box is reported once.
    return std::exchange(headless->boxes_, {});
}

// The size belongs to the current backend object; a new one starts at 1024x768 again.
void SetHeadlessScreenSize(int width, int height) {
    if (HeadlessBackend* headless = Headless()) {
        std::lock_guard lock(headless->mutex_);
        headless->screen_ = {width, height};
    }
}

}  // namespace plat

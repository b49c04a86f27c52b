// The floor of the client's presenting: a bare SDL2 program that shows 640x480
// frames the way the client's backend shows its frames (a borderless window
// over the display, the software renderer scaling a streaming texture to it).
// Without an argument it shows one frame and ends (bench_startup times it
// beside the client's start-up); with one it shows a frame 60 times a second
// for that many seconds (bench_quiet_room measures its CPU beside the client's).
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = 640, mode.h = 480;
    SDL_Window* window = SDL_CreateWindow("first present", 0, 0, mode.w, mode.h, SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
    if (!texture) return 1;
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    for (int frame = 0;; ++frame) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return 1;
        std::memset(pixels, 0x40 + (frame & 0x3F), static_cast<std::size_t>(pitch) * 480);
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        next += std::chrono::microseconds(16667);
        if (std::chrono::duration<double>(next - start).count() >= seconds) break;
        std::this_thread::sleep_until(next);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

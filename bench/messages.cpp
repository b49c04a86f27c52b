// Message queue throughput: a post and its dispatch on one thread, a
// SendMessageA carried to another thread, and a burst of input events. All in
// wall-clock time: the sender waits while the other thread works, so its CPU
// time would leave out most of a send, and the one-thread cases are measured
// the same way to be compared with it.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace {

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) return static_cast<LRESULT>(wParam + 1);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "BenchWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "BenchWindow", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

void PostAndDispatch(benchmark::State& state) {
    HWND w = MakeWindow();
    MSG msg;
    for (auto _ : state) {
        PostMessageA(w, WM_USER, 1, 2);
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessageA(&msg));
    }
    DestroyWindow(w);
}
BENCHMARK(PostAndDispatch)->UseRealTime();

// The window lives on a worker that pumps; this thread sends to it.
std::atomic<HWND> g_remote{nullptr};

DWORD WINAPI RemotePump(LPVOID) {
    g_remote = MakeWindow();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

void SendAcrossThreads(benchmark::State& state) {
    DWORD id;
    HANDLE worker = CreateThread(nullptr, 0, RemotePump, nullptr, 0, &id);
    while (!g_remote) Sleep(0);
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(g_remote, WM_USER, 1, 0));
    PostThreadMessageA(id, WM_QUIT, 0, 0);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    g_remote = nullptr;
}
BENCHMARK(SendAcrossThreads)->UseRealTime();

// A typed line: key down, translation to WM_CHAR, key up, all dispatched.
void TypeKeys(benchmark::State& state) {
    HWND w = MakeWindow();
    ShowWindow(w, SW_SHOW);
    MSG msg;
    for (auto _ : state) {
        for (UINT vk = 'A'; vk <= 'Z'; ++vk) {
            plat::KeyInput(w, vk, true);
            plat::KeyInput(w, vk, false);
        }
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    state.SetItemsProcessed(state.iterations() * 26);
    DestroyWindow(w);
}
BENCHMARK(TypeKeys)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

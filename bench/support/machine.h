// What the benchmarks read of the machine: the process's CPU time, the
// number of drawing threads to run on, how many processors' worth the
// machine gives at the moment (a spin test), and processes that spin beside
// a benchmark to take processors from it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// CPU time of all the process's threads so far, in milliseconds.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The machine's drawing threads: BRENMOOR_RASTER_THREADS, else one a processor.
inline int MachineThreads() {
    const char* env = std::getenv("BRENMOOR_RASTER_THREADS");
    const int n = env ? std::atoi(env) : static_cast<int>(std::thread::hardware_concurrency());
    return n >= 1 ? n : 1;
}

// The work of one thread of arithmetic in a quarter of a second, alone.
inline double SpinTestOne();
// How many processors' worth of arithmetic the machine gives now: the work
// that one thread per processor does in a quarter of a second over the work
// of one thread alone in as long (`one`, from SpinTestOne, when given: taken
// before other processes began to spin, it measures what they leave). On a
// shared host it is often well below the processor count, and it changes
// from minute to minute.
inline double SpinTestProcessors(double one = 0) {
    using Clock = std::chrono::steady_clock;
    auto spin = [](Clock::time_point until, std::atomic<double>* done) {
        double x = 1.0, n = 0;
        while (Clock::now() < until) {
            for (int i = 0; i < 4096; ++i) x = x * 1.0000001 + 1e-9;
            n += 4096;
        }
        done->store(done->load() + n + (x < 0 ? 1 : 0));
    };
    const auto quarter = std::chrono::milliseconds(250);
    std::atomic<double> alone{one}, all{0};
    if (one <= 0) spin(Clock::now() + quarter, &alone);
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    std::atomic<double> parts[64] = {};
    const auto until = Clock::now() + quarter;
    for (unsigned i = 0; i < n && i < 64; ++i) threads.emplace_back(spin, until, &parts[i]);
    for (std::thread& t : threads) t.join();
    for (unsigned i = 0; i < n && i < 64; ++i) all.store(all.load() + parts[i].load());
    return alone.load() > 0 ? all.load() / alone.load() : 0.0;
}

inline double SpinTestOne() {
    using Clock = std::chrono::steady_clock;
    double x = 1.0, n = 0;
    for (const auto until = Clock::now() + std::chrono::milliseconds(250); Clock::now() < until; n += 4096)
        for (int i = 0; i < 4096; ++i) x = x * 1.0000001 + 1e-9;
    return n + (x < 0 ? 1 : 0);
}

// Processes that spin beside the benchmark while this lives, one per count.
class Spinners {
public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile double x = 1.0;
                for (;;) x = x * 1.0000001 + 1e-9;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;
    int count() const { return static_cast<int>(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

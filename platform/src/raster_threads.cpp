// The drawing threads: a frame's rows come cut into bands, many more than
// threads, so that a crowded part of the screen does not leave the others
// idle, and the threads take the bands in turn. Each band is drawn by one thread in
// submission order, so a pixel's result does not depend on the thread count.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "raster.h"

namespace plat::raster {
namespace {

constexpr int kMaxThreads = 64;

int FromMachine() {
    if (const char* env = std::getenv("BRENMOOR_RASTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxThreads));
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, kMaxThreads));
}

// Workers wait for a job, take bands from a shared counter until none is
// left, and report; the caller takes bands too and then waits for them.
class Pool {
public:

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    void Resize(int helpers) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            ++generation_;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        stop_ = false;
        // A worker starts from the generation it was made in, so it cannot miss a job posted before it runs.
        for (int i = 0; i < helpers; ++i) workers_.emplace_back([this, seen = generation_] { Serve(seen); });
    }

    void Run(int bands, int rows, void (*work)(void*, int, int, int), void* context) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = {bands, rows, work, context};
            next_.store(0, std::memory_order_relaxed);
            busy_ = static_cast<int>(workers_.size());
            ++generation_;
        }
        wake_.notify_all();
        Take();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    struct Job {
        int bands = 0, rows = 0;
        void (*work)(void*, int, int, int) = nullptr;
        void* context = nullptr;
    };

    void Serve(unsigned long seen) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                if (stop_) return;
            }
            Take();
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    void Take() {
        const Job job = job_;
        for (int b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < job.bands;) {
            const int top = b * job.rows;
            SetRowBand(top, top + job.rows);
            job.work(job.context, b, top, top + job.rows);
            ClearRowBand();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    unsigned long generation_ = 0;
    bool stop_ = false;
    int busy_ = 0;
    Job job_;
    std::atomic<int> next_{0};
};

std::mutex g_configMutex;
int g_threads = 0;  // 0 until first asked: then from the machine

// A child made by fork() has only the thread that forked: it draws on that
// thread alone and never touches the parent's workers or their locks.
std::atomic<bool> g_forkedChild{false};

// Never destroyed: its workers simply end with the process, so exit() from
// any thread (or from a forked child) never joins them.
Pool& ThePool() {
    static Pool* pool = [] {
        pthread_atfork(nullptr, nullptr, [] { g_forkedChild.store(true, std::memory_order_relaxed); });
        return new Pool;
    }();
    return *pool;
}

}  // namespace

void SetThreads(int n) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_threads = n <= 0 ? FromMachine() : std::min(n, kMaxThreads);
}

int Threads() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_threads == 0) g_threads = FromMachine();
    return g_threads;
}

void ForEachBand(int bands, int rows, void (*work)(void* context, int band, int top, int bottom), void* context) {
    const int threads = g_forkedChild.load(std::memory_order_relaxed) ? 1 : Threads();
    if (threads <= 1 || bands <= 1) {
        for (int b = 0; b < bands; ++b) {
            SetRowBand(b * rows, (b + 1) * rows);
            work(context, b, b * rows, (b + 1) * rows);
        }
        ClearRowBand();
        return;
    }
    static std::mutex running;  // one frame at a time
    std::lock_guard<std::mutex> lock(running);
    Pool& pool = ThePool();
    if (pool.threads() != threads) pool.Resize(threads - 1);
    pool.Run(bands, rows, work, context);
}

}  // namespace plat::raster

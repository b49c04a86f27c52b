// The drawing threads: a frame's work comes cut into tasks (bands of rows, each
// drawn by one thread in submission order, so that a pixel's result does not
// depend on the thread count), and the threads take the tasks in turn.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

// Workers wait for a job and take its tasks from a shared ticket until none is
// left; the caller takes tasks too, and only as many workers are woken as the
// job has tasks besides. The caller waits for the tasks alone, not
// for the workers: on a busy machine a worker may wake long after the others
// have drawn everything, and then finds nothing left to take. The ticket holds
// the job's number beside the next task, so a worker that wakes late can never
// take a task of a later job with the earlier job's work.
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

    void Run(int tasks, void (*work)(void*, int), void* context) {
        const Job job{tasks, work, context};
        std::uint32_t number = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            number = static_cast<std::uint32_t>(++generation_);
            done_.store(0, std::memory_order_relaxed);
            ticket_.store(static_cast<std::uint64_t>(number) << 32, std::memory_order_release);
        }
        // Only as many workers as there are tasks besides the caller's are woken.
        const int wake = std::min(tasks - 1, static_cast<int>(workers_.size()));
        if (wake == static_cast<int>(workers_.size())) wake_.notify_all();
        else
            for (int i = 0; i < wake; ++i) wake_.notify_one();
        Take(job, number);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == tasks; });
    }

private:
    struct Job {
        int tasks = 0;
        void (*work)(void*, int) = nullptr;
        void* context = nullptr;
    };

    void Serve(unsigned long seen) {
        for (;;) {
            Job job;
            std::uint32_t number = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                if (stop_) return;
                job = job_;
                number = static_cast<std::uint32_t>(generation_);
            }
            Take(job, number);
        }
    }

    // Takes tasks of job `number` until none is left (or a later job began).
    void Take(const Job& job, std::uint32_t number) {
        for (;;) {
            std::uint64_t t = ticket_.load(std::memory_order_acquire);
            int task = 0;
            do {
                task = static_cast<int>(t & 0xFFFFFFFFu);
                if ((t >> 32) != number || task >= job.tasks) return;
            } while (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire));
            job.work(job.context, task);
            if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == job.tasks) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    unsigned long generation_ = 0;
    bool stop_ = false;
    Job job_;
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<int> done_{0};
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

void ForEachTask(int tasks, void (*work)(void* context, int task), void* context) {
    const int threads = g_forkedChild.load(std::memory_order_relaxed) ? 1 : Threads();
    if (threads <= 1 || tasks <= 1) {
        for (int t = 0; t < tasks; ++t) work(context, t);
        return;
    }
    static std::mutex running;  // one frame at a time
    std::lock_guard<std::mutex> lock(running);
    Pool& pool = ThePool();
    if (pool.threads() != threads) pool.Resize(threads - 1);
    pool.Run(tasks, work, context);
}

}  // namespace plat::raster

// The drawing threads: a frame's work comes cut into tasks (bands of rows, each
// drawn by one thread in submission order, so that a pixel's result does not
// depend on the thread count), and the threads take the tasks in turn.

#include <algorithm>
#include <atomic>
#include <chrono>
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

// The count BRENMOOR_RASTER_THREADS gives, 0 when it gives none.
int FromEnvironment() {
    if (const char* env = std::getenv("BRENMOOR_RASTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxThreads));
    }
    return 0;
}

int FromMachine() {
    if (const int n = FromEnvironment()) return n;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min<unsigned>(n, kMaxThreads));
}

// Workers wait for a job and take its tasks from a shared ticket until none is
// left; the caller takes tasks too. The caller waits for the tasks alone, not
// for the workers: on a busy machine a worker may wake long after the others
// have drawn everything, and then finds nothing left to take. The ticket holds
// the job's number beside the next task, so a worker that wakes late can never
// take a task of a later job with the earlier job's work.
//
// A worker sleeps as soon as it finds no task: one that spins takes the
// processor from the threads with work (on a virtual machine, from the other
// virtual processors too). Only as many sleepers are woken as the job has
// tasks beyond the caller.
class Pool {
public:
    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    void Resize(int helpers) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        stop_ = false;
        // A worker starts from the generation it was made in, so it cannot miss a job posted before it runs.
        const std::uint64_t seen = generation_.load(std::memory_order_relaxed);
        for (int i = 0; i < helpers; ++i) workers_.emplace_back([this, seen] { Serve(seen); });
    }

    // Runs a job's tasks on the workers and the caller, and returns when all are done.
    void Run(int tasks, void (*work)(void*, int), void* context) {
        const Job job{tasks, work, context};
        const std::uint32_t number = Post(job, tasks - 1);
        Take(job, number);
        Wait(tasks);
    }

    // Hands a job's tasks to the workers alone; Finish waits for them.
    // Finish takes the tasks no worker has begun yet, and waits for the rest.
    void Start(int tasks, void (*work)(void*, int), void* context) {
        startedJob_ = Job{tasks, work, context};
        startedNumber_ = Post(startedJob_, tasks);
        started_ = tasks;
    }
    bool Finished() const { return started_ == 0 || done_.load(std::memory_order_acquire) == started_; }
    void Finish() {
        if (started_ > 0) {
            Take(startedJob_, startedNumber_);
            Wait(started_);
        }
        started_ = 0;
    }

private:
    struct Job {
        int tasks = 0;
        void (*work)(void*, int) = nullptr;
        void* context = nullptr;
    };

    static constexpr std::chrono::microseconds kCallerWatch{300};

    // Makes job the current one and wakes as many sleepers as `helpers`;
    // returns the job's number.
    std::uint32_t Post(const Job& job, int helpers) {
        std::uint32_t number = 0;
        int sleepers = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            done_.store(0, std::memory_order_relaxed);
            number = static_cast<std::uint32_t>(generation_.load(std::memory_order_relaxed) + 1);
            ticket_.store(static_cast<std::uint64_t>(number) << 32, std::memory_order_release);
            generation_.fetch_add(1, std::memory_order_release);
            sleepers = sleeping_;
        }
        const int wanted = std::min(helpers, static_cast<int>(workers_.size()));
        const int wake = std::min(wanted, sleepers);
        if (wake > 0 && wake == sleepers) wake_.notify_all();
        else
            for (int i = 0; i < wake; ++i) wake_.notify_one();
        return number;
    }

    // Returns when the current job's tasks are done. The last tasks usually
    // end soon after the caller's, and being woken is slow: the caller
    // watches for them a while before it sleeps.
    void Wait(int tasks) {
        const auto until = std::chrono::steady_clock::now() + kCallerWatch;
        while (done_.load(std::memory_order_acquire) != tasks && std::chrono::steady_clock::now() < until) raster::Pause();
        if (done_.load(std::memory_order_acquire) == tasks) return;
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == tasks; });
        waiting_ = false;
    }


    void Serve(std::uint64_t seen) {
        for (;;) {
            Job job;
            std::uint32_t number = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleeping_;
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
                --sleeping_;
                seen = generation_.load(std::memory_order_relaxed);
                if (stop_) return;
                job = job_;
                number = static_cast<std::uint32_t>(seen);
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
                if (waiting_) finished_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    std::atomic<std::uint64_t> generation_{0};  // the last job's number; changed under mutex_
    bool stop_ = false;
    Job job_;
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<int> done_{0};
    int sleeping_ = 0;              // workers asleep on wake_ (mutex_ held)
    bool waiting_ = false;          // the caller sleeps on finished_ (mutex_ held)
    int started_ = 0;               // tasks of the job Start handed out, until Finish
    Job startedJob_;
    std::uint32_t startedNumber_ = 0;
};

std::mutex g_configMutex;
int g_threads = 0;  // 0 until first asked: then from the machine
bool g_fixed = false;  // the count was given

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
    g_fixed = n > 0 || FromEnvironment() > 0;
}

bool ThreadsFixed() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_threads == 0) g_threads = FromMachine(), g_fixed = FromEnvironment() > 0;
    return g_fixed;
}

int Threads() {
    if (g_forkedChild.load(std::memory_order_relaxed)) return 1;
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_threads == 0) g_threads = FromMachine(), g_fixed = FromEnvironment() > 0;
    return g_threads;
}

namespace {

std::mutex g_running;       // one job at a time
bool g_inFlight = false;    // a job of StartTasks is running (g_running held to change)
void (*g_stop)(void*) = nullptr;  // asks it to end
void* g_stopContext = nullptr;

// Ends the job of StartTasks, if one runs (g_running held).
void EndStarted() {
    if (!g_inFlight) return;
    if (g_stop) g_stop(g_stopContext);
    ThePool().Finish();
    g_inFlight = false;
    g_stop = nullptr;
}

// The pool sized for `threads`, with no job of StartTasks left running (g_running held).
Pool& ReadyPool(int threads) {
    EndStarted();
    Pool& pool = ThePool();
    if (pool.threads() != threads) pool.Resize(threads - 1);
    return pool;
}

// The tasks one after the other on the caller.
void RunHere(int tasks, void (*work)(void* context, int task), void* context) {
    for (int t = 0; t < tasks; ++t) work(context, t);
}

}  // namespace

void ForEachTask(int tasks, void (*work)(void* context, int task), void* context) {
    // A forked child has none of the parent's threads, nor may it take their locks.
    if (g_forkedChild.load(std::memory_order_relaxed)) return RunHere(tasks, work, context);
    const int threads = Threads();
    std::lock_guard<std::mutex> lock(g_running);
    if (threads <= 1 || tasks <= 1) {
        EndStarted();
        return RunHere(tasks, work, context);
    }
    ReadyPool(threads).Run(tasks, work, context);
}

void StartTasks(int tasks, void (*work)(void* context, int task), void* context, void (*stop)(void* context)) {
    if (g_forkedChild.load(std::memory_order_relaxed)) return RunHere(tasks, work, context);
    const int threads = Threads();
    std::lock_guard<std::mutex> lock(g_running);
    if (threads <= 1 || tasks <= 0) {
        EndStarted();
        return RunHere(tasks, work, context);
    }
    ReadyPool(threads).Start(tasks, work, context);
    g_inFlight = true;
    g_stop = stop, g_stopContext = context;
}

bool TasksFinished() {
    if (g_forkedChild.load(std::memory_order_relaxed)) return true;
    std::lock_guard<std::mutex> lock(g_running);
    return !g_inFlight || ThePool().Finished();
}

void FinishTasks() {
    if (g_forkedChild.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(g_running);
    EndStarted();
}

}  // namespace plat::raster

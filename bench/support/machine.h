// What the benchmarks read of the machine: the process's CPU time and the
// number of drawing threads to run on.
#pragma once

#include <time.h>

#include <cstdlib>
#include <thread>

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

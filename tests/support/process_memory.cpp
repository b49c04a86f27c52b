/*
 * Multiplies the second number in /proc/self/statm, the resident pages, by the page size and
 * converts to MB.
 */
#include "process_memory.h"

#include <unistd.h>

#include <cstdio>

double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

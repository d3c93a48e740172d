/*
 * Answers each query from the kernel's own accounting, so the calls share no state and can come in
 * any order.
 */
#include <sys/resource.h>

#include <ctime>

#include "bench/measure.h"

namespace bench {

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long peak_memory_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux already counts ru_maxrss in KiB.
    return usage.ru_maxrss;
}

long children_peak_memory_kib() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench

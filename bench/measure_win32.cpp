/*
 * Asks Windows for this process's counters on each call, keeping nothing between calls; a failed
 * query yields zero.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

#include "bench/measure.h"

namespace bench {

namespace {

double seconds(const FILETIME& time) {
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. 10,000,000
    // ticks come out as 1.0 second.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) * 1e-7;  // 100 ns units
}

}  // namespace

double cpu_seconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    return seconds(kernel) + seconds(user);
}

long peak_memory_kib() {
    PROCESS_MEMORY_COUNTERS counters{};
    // The API reads cb to learn the structure's size.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

long children_peak_memory_kib() { return 0; }

}  // namespace bench

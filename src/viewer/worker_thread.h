#pragma once
// What BackgroundTask and BackgroundFeed share: starting their worker, and the GUI thread's
// bounded wait for it.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// Starts `run` on a new thread. A system that cannot start a thread gets the work done here
// and now instead: slower to come back, never lost. The thread returned is then not joinable.
template <class Run>
std::thread start_worker(Run run) {
    try {
        return std::thread(std::move(run));
    } catch (const std::system_error&) {
        run();
        return std::thread();
    }
}

// Waits on `changed` under `lock` until `ready()`, for at most `seconds` (0: not at all;
// infinite: as long as it takes); what `ready()` says in the end.
template <class Ready>
bool wait_at_most(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, double seconds, Ready ready) {
    if (std::isinf(seconds) && seconds > 0) {
        changed.wait(lock, ready);
        return true;
    }
    if (seconds <= 0 || std::isnan(seconds)) return ready();
    return changed.wait_for(lock, std::chrono::duration<double>(seconds), ready);
}

#pragma once
// Holds a growing picture's worker where it pauses (before it decodes, and after each band it
// hands over) until the test lets it go on, so that what the GUI thread has taken in is known.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "viewer/img/image_growth.h"

class GrowthGate {
public:
    // The pause hook: the worker waits at every pause of `limit` rows or more until the limit
    // is raised, or its work is cancelled (a cancel does not wake this, so it looks often).
    GrowthPause pause() {
        return [this](std::uint32_t rows, const WorkSignal& signal) {
            std::unique_lock<std::mutex> lock(mutex_);
            pauses_.push_back(rows);
            changed_.notify_all();
            while (rows >= limit_ && !signal.cancelled()) changed_.wait_for(lock, std::chrono::milliseconds(1));
        };
    }

    // Lets the worker go on past pauses below `rows`: it stops again at the first one at or
    // beyond.
    void open_below(std::uint32_t rows) {
        const std::lock_guard<std::mutex> lock(mutex_);
        limit_ = rows;
        changed_.notify_all();
    }
    void open() { open_below(std::numeric_limits<std::uint32_t>::max()); }

    // Waits until the worker has paused at `rows` (it is then held there unless opened beyond).
    void wait_for_pause_at(std::uint32_t rows) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            for (const std::uint32_t paused : pauses_)
                if (paused == rows) return true;
            return false;
        });
    }

    // Holds the next worker before it decodes, as at the start. Only between two workers.
    void reset() {
        const std::lock_guard<std::mutex> lock(mutex_);
        limit_ = 0;
        pauses_.clear();
    }

    std::vector<std::uint32_t> pauses() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return pauses_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t limit_ = 0;
    std::vector<std::uint32_t> pauses_;
};

#pragma once
// What a worker thread and the GUI thread share about one piece of long work: the GUI thread
// asks it to stop, the worker says how far it has come. Both are single atomics; progress is
// only ever shown, so relaxed order is enough, and a stop is noticed at the worker's next check.

#include <algorithm>
#include <atomic>
#include <cstdint>

// Progress is counted in millionths of the whole work.
inline constexpr std::uint64_t WORK_UNITS = 1'000'000;

class WorkSignal {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Progress never goes back: a decoder that reads a header twice (a seek back to the start)
    // does not make the bar jump.
    void set_done(std::uint64_t units) {
        units = std::min(units, WORK_UNITS);
        std::uint64_t shown = done_.load(std::memory_order_relaxed);
        while (units > shown && !done_.compare_exchange_weak(shown, units, std::memory_order_relaxed)) {
        }
    }
    // Millionths of the work done so far.
    std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> done_{0};
};

// The stretch of a signal's progress that one pass of the work fills (reading a file, decoding
// it, parsing it), so that each pass reports its own position and the whole only grows. A pass
// made without a signal reports nothing and is never cancelled: code that nobody watches (a
// test, the bench) passes WorkPass{}. Cheap to copy; the signal must outlive it.
class WorkPass {
public:
    WorkPass() = default;
    explicit WorkPass(WorkSignal& signal) : signal_(&signal), from_(0), to_(WORK_UNITS) {}

    bool cancelled() const { return signal_ != nullptr && signal_->cancelled(); }

    // `done` of `total` along this pass (a total of 0 counts as done).
    void reach(std::uint64_t done, std::uint64_t total) const {
        if (signal_ != nullptr) signal_->set_done(at(done, total));
    }

    // The stretch from `begin` to `end` of `total` along this pass, for a part of the work.
    WorkPass part(std::uint64_t begin, std::uint64_t end, std::uint64_t total) const {
        WorkPass part = *this;
        part.from_ = at(begin, total);
        part.to_ = at(end, total);
        return part;
    }

private:
    std::uint64_t at(std::uint64_t done, std::uint64_t total) const {
        if (total == 0 || done >= total) return to_;
        return from_ + static_cast<std::uint64_t>(static_cast<double>(to_ - from_) * static_cast<double>(done) /
                                                  static_cast<double>(total));
    }

    WorkSignal* signal_ = nullptr;
    std::uint64_t from_ = 0;  // in the signal's units
    std::uint64_t to_ = 0;
};

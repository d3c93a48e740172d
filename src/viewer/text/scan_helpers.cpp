#include "viewer/text/scan_helpers.h"

#include <algorithm>
#include <system_error>

ScanHelpers::ScanHelpers(unsigned count) {
    for (unsigned slot = 1; slot <= count; ++slot) {
        try {
            threads_.emplace_back([this, slot] { serve(slot); });
        } catch (const std::system_error&) {
            break;  // the reader scans on with the threads it has
        }
    }
}

ScanHelpers::~ScanHelpers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ScanHelpers::run(std::size_t jobs, const std::function<void(std::size_t, unsigned)>& work) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        jobs_ = jobs;
        next_job_ = 0;
        busy_ = static_cast<unsigned>(threads_.size());
        ++round_;
    }
    started_.notify_all();
    take_jobs(0);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
}

void ScanHelpers::serve(unsigned slot) {
    std::size_t round_served = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            started_.wait(lock, [&] { return stopping_ || round_ != round_served; });
            if (stopping_) return;
            round_served = round_;
        }
        take_jobs(slot);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) finished_.notify_all();
    }
}

// Jobs are taken one at a time under the lock: a job is a stretch of megabytes, so the lock is
// taken a few hundred times a second at most.
void ScanHelpers::take_jobs(unsigned slot) {
    for (;;) {
        std::size_t job = 0;
        const std::function<void(std::size_t, unsigned)>* work = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (next_job_ >= jobs_) return;
            job = next_job_++;
            work = work_;
        }
        (*work)(job, slot);
    }
}

unsigned default_scan_helpers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? std::min(cores - 2, 6u) : 0u;
}

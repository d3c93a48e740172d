#pragma once
// Threads that scan the stretches of a long file in parallel with its reader, so that the
// lines of a file of gigabytes are found about as fast as the system can hand over its pages.
// Owned by the reader, on the reader's thread; they touch nothing but the stretches and
// results the reader gives them.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ScanHelpers {
public:
    // Up to `count` threads besides the caller; fewer where the system refuses more.
    explicit ScanHelpers(unsigned count);
    ~ScanHelpers();
    ScanHelpers(const ScanHelpers&) = delete;
    ScanHelpers& operator=(const ScanHelpers&) = delete;

    // Threads that take part in run(): the helpers and the caller.
    unsigned slots() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // Calls work(job, slot) for every job below `jobs`, spread over the helpers and the calling
    // thread, and returns once all have returned; `slot` (below slots()) tells the threads
    // apart, so each may keep its own scratch.
    void run(std::size_t jobs, const std::function<void(std::size_t job, unsigned slot)>& work);

private:
    void serve(unsigned slot);
    void take_jobs(unsigned slot);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    const std::function<void(std::size_t, unsigned)>* work_ = nullptr;
    std::size_t jobs_ = 0;
    std::size_t next_job_ = 0;  // under mutex_
    std::size_t round_ = 0;
    unsigned busy_ = 0;
    bool stopping_ = false;
};

// How many helpers a reader should start on this machine: the cores beyond the GUI thread and
// the reader's own, at most a few.
unsigned default_scan_helpers();

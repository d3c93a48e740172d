#pragma once
// One call that cannot be sliced, run on a worker thread of its own: a file read and decoded
// whole (a load, the picture a compression starts from). The function owns its inputs (it is
// given copies: a path, never a Document) and touches no ImGui, GL or texture store; its
// result crosses to the GUI thread once, finished, under the lock. The GUI thread polls or
// waits a bounded time, reads progress from the shared WorkSignal, and may ask it to stop.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/work_signal.h"
#include "viewer/worker_thread.h"

template <class T>
class BackgroundTask {
public:
    // Starts `work` on a new thread. It must not throw (a load turns running out of memory
    // into its Error document). A system that cannot start a thread gets the work done here
    // and now instead: slower to come back, never lost.
    explicit BackgroundTask(std::function<T(WorkSignal&)> work) : shared_(std::make_unique<Shared>()) {
        Shared* shared = shared_.get();
        auto run = [shared, work = std::move(work)] {
            T result = work(shared->signal);
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result.emplace(std::move(result));
            shared->done = true;
            shared->finished.notify_all();
        };
        thread_ = start_worker(std::move(run));
    }

    // Asks the work to stop and waits for its thread: callers that must not wait keep a
    // cancelled task until finished() says its thread has nothing left to do.
    ~BackgroundTask() {
        cancel();
        if (thread_.joinable()) thread_.join();
    }

    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Waits at most `seconds` (0: not at all; infinite: until it ends) for the work to end;
    // true once it has, its result there to take.
    bool wait(double seconds) {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        return wait_at_most(shared_->finished, lock, seconds, [this] { return shared_->done; });
    }

    // The thread has nothing left to do.
    bool finished() { return wait(0.0); }

    // The result, once wait() has said the work ended; empty before, and after the first take.
    std::optional<T> take() {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        std::optional<T> result = std::move(shared_->result);
        shared_->result.reset();
        return result;
    }

    void cancel() { shared_->signal.cancel(); }
    const WorkSignal& signal() const { return shared_->signal; }

private:
    struct Shared {
        WorkSignal signal;
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<T> result;  // set once, by the worker, as its last act
        bool done = false;
    };
    std::unique_ptr<Shared> shared_;  // the worker holds its address
    std::thread thread_;
};

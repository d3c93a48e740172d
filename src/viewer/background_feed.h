#pragma once
// Work on a worker thread of its own that hands its results over in pieces as it goes: the
// line starts of the next stretch of a long file, the next rows of a table, the full picture
// behind a preview. The GUI thread shows the first pieces while the rest is still being read.
// The worker owns its inputs (copies, or shared read-only data such as a mapped file) and
// touches no ImGui, GL, texture store or Document; each piece crosses to the GUI thread once,
// in order, under the lock.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/work_signal.h"
#include "viewer/worker_thread.h"

template <class Piece>
class BackgroundFeed {
public:
    // What the work calls for each finished piece.
    using HandOver = std::function<void(Piece)>;

    // Starts `work` on a new thread. It must not throw, should check signal.cancelled() at
    // least every few milliseconds, and returns when it has handed everything over (or was
    // stopped). A system that cannot start a thread gets the work done here and now instead.
    explicit BackgroundFeed(std::function<void(WorkSignal&, const HandOver&)> work) : shared_(std::make_shared<Shared>()) {
        auto run = [shared = shared_, work = std::move(work)] {
            const HandOver hand_over = [&shared](Piece piece) {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->pieces.push_back(std::move(piece));
                shared->changed.notify_all();
            };
            work(shared->signal, hand_over);
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->ended = true;
            shared->changed.notify_all();
        };
        thread_ = start_worker(std::move(run));
    }

    // Asks the work to stop and waits for its thread (which notices at its next check).
    ~BackgroundFeed() {
        cancel();
        if (thread_.joinable()) thread_.join();
    }

    BackgroundFeed(const BackgroundFeed&) = delete;
    BackgroundFeed& operator=(const BackgroundFeed&) = delete;

    // Waits at most `seconds` (0: not at all; infinite: as long as it takes) until a piece is
    // there to take or the work has ended; true if either.
    bool wait(double seconds) {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        return wait_at_most(shared_->changed, lock, seconds, [this] { return !shared_->pieces.empty() || shared_->ended; });
    }

    // Every piece handed over since the last take, in order.
    std::vector<Piece> take() {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        std::vector<Piece> pieces = std::move(shared_->pieces);
        shared_->pieces.clear();
        return pieces;
    }

    // The work has returned and every piece it handed over has been taken.
    bool drained() {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->ended && shared_->pieces.empty();
    }

    void cancel() { shared_->signal.cancel(); }
    const WorkSignal& signal() const { return shared_->signal; }

private:
    struct Shared {
        WorkSignal signal;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Piece> pieces;
        bool ended = false;
    };
    std::shared_ptr<Shared> shared_;  // the worker holds it too
    std::thread thread_;
};

#include "viewer/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Holds a worker until the test lets it go; the worker also stops when cancelled.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};

    // True when let go, false when cancelled.
    bool pass(const WorkSignal& signal) {
        reached = true;
        while (!open && !signal.cancelled()) std::this_thread::yield();
        return open;
    }
    void wait_until_reached() const {
        while (!reached) std::this_thread::yield();
    }
};

}  // namespace

TEST(BackgroundTask, HandsItsResultOverOnceItHasEnded) {
    Gate gate;
    BackgroundTask<int> task([&](WorkSignal& signal) {
        signal.set_done(WORK_UNITS / 4);
        return gate.pass(signal) ? 42 : -1;
    });
    gate.wait_until_reached();
    EXPECT_EQ(task.signal().done(), WORK_UNITS / 4);
    EXPECT_FALSE(task.wait(0.0));
    EXPECT_FALSE(task.finished());
    EXPECT_FALSE(task.take().has_value());

    gate.open = true;
    EXPECT_TRUE(task.wait(HUGE_VAL));
    EXPECT_TRUE(task.finished());
    EXPECT_EQ(task.take(), 42);
    EXPECT_FALSE(task.take().has_value());  // once
    EXPECT_TRUE(task.finished());
}

TEST(BackgroundTask, ACancelledWorkSeesItAndEnds) {
    Gate gate;
    BackgroundTask<int> task([&](WorkSignal& signal) { return gate.pass(signal) ? 42 : -1; });
    gate.wait_until_reached();
    task.cancel();
    EXPECT_TRUE(task.wait(HUGE_VAL));
    EXPECT_EQ(task.take(), -1);
}

// Destroying a task never leaves its thread running: it asks the work to stop and waits.
TEST(BackgroundTask, DestroyingItStopsTheWorkAndWaitsForIt) {
    Gate gate;
    std::atomic<bool> ended{false};
    {
        BackgroundTask<int> task([&](WorkSignal& signal) {
            const int result = gate.pass(signal) ? 42 : -1;
            ended = true;
            return result;
        });
        gate.wait_until_reached();
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(gate.open);
}

TEST(WorkPass, PartsFillTheirShareOfTheWhole) {
    struct Case {
        const char* name;
        std::uint64_t begin, end, total;  // the part
        std::uint64_t done, of;           // reached along it
        std::uint64_t expected;           // millionths of the whole
    };
    const Case CASES[] = {
        {"the whole", 0, 1, 1, 1, 4, 250'000},
        {"second half, half way", 1, 2, 2, 50, 100, 750'000},
        {"first fifth, done", 0, 1, 5, 7, 7, 200'000},
        {"beyond the end counts as done", 0, 1, 2, 9, 4, 500'000},
        {"an empty total counts as done", 1, 3, 4, 0, 0, 750'000},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        WorkSignal signal;
        WorkPass(signal).part(c.begin, c.end, c.total).reach(c.done, c.of);
        EXPECT_EQ(signal.done(), c.expected);
    }
    // Nobody watching: nothing to report to, never cancelled.
    const WorkPass unwatched;
    unwatched.reach(1, 2);
    EXPECT_FALSE(unwatched.cancelled());
    WorkSignal signal;
    const WorkPass part = WorkPass(signal).part(1, 2, 3);
    EXPECT_FALSE(part.cancelled());
    signal.cancel();
    EXPECT_TRUE(part.cancelled());
}

// A decoder may read a header, seek back and read it again: the progress shown never goes back.
TEST(WorkPass, ProgressNeverGoesBack) {
    WorkSignal signal;
    const WorkPass pass(signal);
    pass.reach(30, 100);
    pass.reach(2, 100);
    EXPECT_EQ(signal.done(), 300'000u);
    pass.reach(50, 100);
    EXPECT_EQ(signal.done(), 500'000u);
}

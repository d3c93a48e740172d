#include "viewer/background_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The GUI side sees the first pieces while the worker is still busy, every piece once and in
// order, and knows when nothing more will come.
TEST(BackgroundFeed, HandsPiecesOverInOrderWhileTheWorkGoesOn) {
    std::atomic<bool> let_go{false};
    BackgroundFeed<int> feed([&](WorkSignal& signal, const BackgroundFeed<int>::HandOver& hand_over) {
        hand_over(1);
        hand_over(2);
        while (!let_go && !signal.cancelled()) std::this_thread::yield();
        hand_over(3);
    });
    std::vector<int> seen;
    while (seen.size() < 2) {
        ASSERT_TRUE(feed.wait(HUGE_VAL));
        for (int piece : feed.take()) seen.push_back(piece);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(feed.drained());
    EXPECT_FALSE(feed.wait(0.0));  // nothing new until the worker moves on

    let_go = true;
    while (!feed.drained()) {
        feed.wait(HUGE_VAL);
        for (int piece : feed.take()) seen.push_back(piece);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(feed.take().empty());
}

// Destroying the feed stops a worker that would otherwise never end, and waits for it.
TEST(BackgroundFeed, DestroyingItStopsTheWork) {
    std::atomic<bool> ended{false};
    {
        BackgroundFeed<int> feed([&](WorkSignal& signal, const BackgroundFeed<int>::HandOver& hand_over) {
            for (int i = 0; !signal.cancelled(); ++i) hand_over(i);
            ended = true;
        });
        feed.wait(HUGE_VAL);
    }
    EXPECT_TRUE(ended);
}

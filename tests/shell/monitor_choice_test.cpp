/*
 * Checks which monitor monitor_for_window picks, as an index into the list it is given. The
 * largest visible share wins, a tie goes to the earlier entry, and a window visible nowhere gets
 * index 0.
 */
#include "shell/monitor_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two 1920 x 1080 monitors side by side, the primary (listed first) on the left, and a
// smaller third one above the second.
const std::vector<ScreenRect> DESK = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {1920, -768, 1024, 768}};

TEST(MonitorChoice, TheMonitorShowingMostOfTheWindow) {
    struct Case {
        const char* name;
        ScreenRect window;
        std::size_t expected;
    };
    // A window at x 1470, 900 wide, ends at 2370 and so has 450 columns on each side of 1920; at x
    // 1800 the split is 120 to 780.
    const Case CASES[] = {
        {"inside the primary", {100, 100, 900, 700}, 0},
        {"inside the second", {2100, 100, 900, 700}, 1},
        {"mostly on the second", {1800, 100, 900, 700}, 1},
        {"mostly on the primary", {1400, 100, 900, 700}, 0},
        {"half and half goes to the earlier", {1470, 100, 900, 700}, 0},
        {"mostly on the one above", {2000, -700, 900, 700}, 2},
        {"off every screen", {5000, 5000, 900, 700}, 0},
        {"touching an edge only", {3840, 0, 900, 700}, 0},
        {"empty window", {2500, 100, 0, 0}, 0},
        {"far coordinates do not overflow", {2'000'000'000, 2'000'000'000, 100'000'000, 100'000'000}, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_for_window(c.window, DESK), c.expected);
    }
    // With no monitors the result is still 0, which is then not a valid index.
    EXPECT_EQ(monitor_for_window({0, 0, 10, 10}, {}), 0u);
}

}  // namespace

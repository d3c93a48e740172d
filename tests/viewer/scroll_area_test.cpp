#include "viewer/scroll_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "headless/headless.h"

namespace {

struct ScrollHarness {
    HeadlessUi ui{900.0f, 700.0f};

    // One frame of scroll_area over the whole window, the pointer at `pointer`.
    void frame(ScrollState& state, const ScrollExtent& extent, std::vector<Key> keys = {}, float wheel = 0.0f, bool hovered = true,
               ViewArea bar = {}, ImVec2 pointer = ImVec2(400.0f, 300.0f), bool button_down = false) {
        Frame f = ui.make_frame(0.0);
        for (Key key : keys) f.input.key_presses.push_back(KeyPress{key});
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseWheel = wheel;
        io.MouseDown[0] = button_down;
        ui.run_frame(f, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            scroll_area(f, state, extent, ScrollPointer{hovered, hovered}, bar, "##bar");
            ImGui::End();
        });
    }
};

// The same rules in both units: the text grid's rows (a page of 10.5 rows, PageDown one row
// short of it) and the Markdown view's pixels (27-pixel lines, a 700-pixel page).
TEST(ScrollArea, KeysWheelAndClampInRowsAndPixels) {
    const ScrollExtent ROWS{100.0, 10.5, 1.0, 9.5};
    const ScrollExtent PIXELS{5000.0, 700.0, 27.0, 673.0};
    const ScrollExtent SHORT{5.0, 10.5, 1.0, 9.5};
    struct Case {
        const char* name;
        ScrollExtent extent;
        double start;
        std::vector<Key> keys;
        float wheel;
        bool hovered;
        double expected;
    };
    const Case CASES[] = {
        {"rows: Down is one line", ROWS, 5.0, {Key::Down}, 0.0f, true, 6.0},
        {"rows: Up at the top stays there", ROWS, 0.0, {Key::Up}, 0.0f, true, 0.0},
        {"rows: a notch down is three lines", ROWS, 5.0, {}, -1.0f, true, 8.0},
        {"rows: a notch up past the top stops at it", ROWS, 2.0, {}, 1.0f, true, 0.0},
        {"rows: the wheel needs the pointer over the view", ROWS, 5.0, {}, -1.0f, false, 5.0},
        {"rows: PageDown is the page step", ROWS, 5.0, {Key::PageDown}, 0.0f, true, 14.5},
        {"rows: PageUp stops at the top", ROWS, 5.0, {Key::PageUp}, 0.0f, true, 0.0},
        {"rows: End shows the last page", ROWS, 5.0, {Key::End}, 0.0f, true, 89.5},
        {"rows: PageDown at the end stays there", ROWS, 89.5, {Key::PageDown}, 0.0f, true, 89.5},
        {"rows: Home goes to the top", ROWS, 50.0, {Key::Home}, 0.0f, true, 0.0},
        {"rows: a position past the end is clamped", ROWS, 1000.0, {}, 0.0f, true, 89.5},
        {"rows: content shorter than the page never scrolls", SHORT, 0.0, {Key::End}, -3.0f, true, 0.0},
        {"pixels: Down is one line", PIXELS, 100.0, {Key::Down}, 0.0f, true, 127.0},
        {"pixels: two notches down are six lines", PIXELS, 100.0, {}, -2.0f, true, 262.0},
        {"pixels: PageDown is the page step", PIXELS, 100.0, {Key::PageDown}, 0.0f, true, 773.0},
        {"pixels: Up near the top stops at it", PIXELS, 10.0, {Key::Up}, 0.0f, true, 0.0},
        {"pixels: End shows the last page", PIXELS, 0.0, {Key::End}, 0.0f, true, 4300.0},
        {"pixels: Home goes to the top", PIXELS, 4300.0, {Key::Home}, 0.0f, true, 0.0},
    };
    ScrollHarness harness;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScrollState state;
        state.position = c.start;
        harness.frame(state, c.extent, c.keys, c.wheel, c.hovered);
        EXPECT_DOUBLE_EQ(state.position, c.expected);
        EXPECT_DOUBLE_EQ(state.fraction, c.expected / c.extent.total);
    }
}

TEST(ScrollArea, PendingFractionComesBeforeTheKeysAndIsUsedOnce) {
    ScrollHarness harness;
    const ScrollExtent extent{1000.0, 100.0, 10.0, 90.0};
    ScrollState state;
    state.pending_fraction = 0.5;
    harness.frame(state, extent, {Key::Down});
    EXPECT_DOUBLE_EQ(state.position, 510.0);
    EXPECT_LT(state.pending_fraction, 0.0);
    harness.frame(state, extent);
    EXPECT_DOUBLE_EQ(state.position, 510.0);
}

// A press beside the thumb centres it under the pointer; a press on the thumb keeps it where it
// is; either way the thumb then follows the pointer's travel.
TEST(ScrollArea, BarPressesAndDrags) {
    ScrollHarness harness;
    const ScrollExtent extent{100.0, 10.0, 1.0, 9.0};  // thumb 70 of 700 pixels, 630 of travel for 90 rows
    const ViewArea bar{ImVec2(880.0f, 0.0f), ImVec2(892.0f, 700.0f)};
    const float x = 886.0f;
    ScrollState state;
    const auto step = [&](float y, bool down) { harness.frame(state, extent, {}, 0.0f, false, bar, ImVec2(x, y), down); };

    step(350.0f, false);
    EXPECT_EQ(state.position, 0.0) << "hovering moves nothing";
    step(350.0f, true);
    EXPECT_DOUBLE_EQ(state.position, (350.0 - 35.0) / 630.0 * 90.0);
    step(413.0f, true);
    EXPECT_DOUBLE_EQ(state.position, 54.0);
    step(413.0f, false);

    step(380.0f, false);  // the thumb is now at 378..448
    step(380.0f, true);
    EXPECT_DOUBLE_EQ(state.position, 54.0) << "taking the thumb does not move it";
    step(2000.0f, true);
    EXPECT_DOUBLE_EQ(state.position, 90.0) << "dragged past the end";
    step(2000.0f, false);
}

// The content follows the pointer once it has left the drag threshold, from where it was
// pressed; a press that does not get that far moves nothing, and neither does a press that
// began off the content or on the bar.
TEST(ScrollArea, DraggingTheContentMovesItWithThePointer) {
    ScrollHarness harness;
    const float threshold = ImGui::GetIO().MouseDragThreshold;
    const ScrollExtent ROWS{100.0, 10.0, 1.0, 9.0, 20.0};  // 20 pixels a row, bar 880..892 and 630 of travel
    const ViewArea bar{ImVec2(880.0f, 0.0f), ImVec2(892.0f, 700.0f)};
    struct Case {
        const char* name;
        ImVec2 press;
        bool over_content;
        std::vector<float> path;  // pointer y while held, one frame each
        double expected;
    };
    const Case CASES[] = {
        {"up by 100 pixels is 5 rows on", ImVec2(400.0f, 400.0f), true, {380.0f, 300.0f}, 25.0},
        {"the threshold's travel counts once passed", ImVec2(400.0f, 400.0f), true, {400.0f - threshold - 1.0f}, 20.0 + (threshold + 1.0) / 20.0},
        {"down again comes back", ImVec2(400.0f, 400.0f), true, {300.0f, 500.0f}, 15.0},
        {"within the threshold is a click", ImVec2(400.0f, 400.0f), true, {400.0f - threshold + 1.0f}, 20.0},
        {"past the top stops there", ImVec2(400.0f, 100.0f), true, {650.0f}, 0.0},
        {"a press off the content", ImVec2(400.0f, 400.0f), false, {300.0f}, 20.0},
        {"a press on the bar drags the bar only", ImVec2(886.0f, 200.0f), true, {270.0f}, 20.0 + 70.0 / 630.0 * 90.0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ScrollState state;
        state.position = 20.0;
        const auto step = [&](float y, bool down) {
            harness.frame(state, ROWS, {}, 0.0f, c.over_content, bar, ImVec2(c.press.x, y), down);
        };
        step(c.press.y, false);
        step(c.press.y, true);
        for (float y : c.path) step(y, true);
        step(c.path.back(), false);
        EXPECT_NEAR(state.position, c.expected, 1e-9);
        EXPECT_EQ(state.content_drag, ContentDrag::None) << "the release ends the drag";
    }
}

}  // namespace

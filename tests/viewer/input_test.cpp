#include "viewer/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "headless/headless.h"

// The image and PDF views both turn with R and go upright with F through this one rule.
TEST(TurnKeys, RTurnsAQuarterAndFGoesUpright) {
    struct Case {
        const char* name;
        std::uint16_t rotation;
        std::vector<Key> keys;
        std::uint16_t expected;
        // By the rows, this tells whether the rotation ends somewhere new: R and F together from 0
        // end at 0, so it is false, while reset is true because F was pressed.
        bool turned;
        bool reset;
    };
    const Case CASES[] = {
        {"no key", 180, {}, 180, false, false},
        {"R from upright", 0, {Key::R}, 90, true, false},
        {"R from 270 comes round to upright", 270, {Key::R}, 0, true, false},
        {"two R presses in one frame turn once", 90, {Key::R, Key::R}, 180, true, false},
        {"F from a turn", 90, {Key::F}, 0, true, true},
        {"F when upright turns nothing", 0, {Key::F}, 0, false, true},
        {"R and F in one frame end upright", 0, {Key::R, Key::F}, 0, false, true},
    };
    HeadlessUi ui;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Frame frame = ui.make_frame(0.0);
        for (Key key : c.keys) frame.input.key_presses.push_back(KeyPress{key});
        // The call changes its argument in place, so it gets a copy and the table stays const.
        std::uint16_t rotation = c.rotation;
        const TurnKeys keys = apply_turn_keys(frame, rotation);
        EXPECT_EQ(rotation, c.expected);
        EXPECT_EQ(keys.turned, c.turned);
        EXPECT_EQ(keys.reset, c.reset);
    }
}

// F puts the zoom and the turn back; Ctrl+F opens the find bar and leaves both alone.
TEST(FitKey, FResetsAndCtrlFDoesNot) {
    HeadlessUi ui;
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl+F" : "F");
        Frame frame = ui.make_frame(0.0);
        frame.input.key_presses.push_back(KeyPress{Key::F});
        frame.input.ctrl = ctrl;
        float zoom = 2.5f;
        apply_zoom_gesture(frame, zoom, 0.1f, 10.0f, 1.0f);
        std::uint16_t rotation = 90;
        apply_turn_keys(frame, rotation);
        EXPECT_EQ(zoom, ctrl ? 2.5f : 1.0f);
        EXPECT_EQ(rotation, ctrl ? 90 : 0);
    }
}

// A quick Ctrl+C is often let go before the frame that reads it begins: the press keeps the
// modifiers it was made with.
TEST(KeyModifiers, APressKeepsTheModifiersItWasMadeWith) {
    struct Case {
        const char* name;
        KeyPress press;
        bool held_ctrl;
        bool ctrl;
        bool fit;
    };
    const Case CASES[] = {
        {"Ctrl let go before the frame", {Key::C, true, false}, false, true, false},
        {"Ctrl still held", {Key::C}, true, true, false},
        {"no Ctrl", {Key::C}, false, false, false},
        {"Ctrl+F is not F", {Key::F, true, false}, false, true, false},
        {"F alone fits", {Key::F}, false, false, true},
    };
    HeadlessUi ui;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Frame frame = ui.make_frame(0.0);
        frame.input.key_presses.push_back(c.press);
        frame.input.ctrl = c.held_ctrl;
        EXPECT_EQ(ctrl_key_pressed(frame, c.press.key), c.ctrl);
        EXPECT_EQ(fit_key_pressed(frame), c.fit);
    }
    Frame shifted = ui.make_frame(0.0);
    shifted.input.key_presses.push_back(KeyPress{Key::Enter, false, true});
    EXPECT_TRUE(shift_held_for(shifted, Key::Enter));
    EXPECT_FALSE(shift_held_for(shifted, Key::F3));
}

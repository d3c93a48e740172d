/*
 * Turns one frame's recorded key presses and zoom factor into answers and into changes of a zoom
 * or rotation the caller owns. The frame is only read, so a press stays visible to later calls in
 * that frame.
 */
#include "viewer/input.h"

#include <algorithm>

bool key_pressed(const Frame& frame, Key key) {
    return std::any_of(frame.input.key_presses.begin(), frame.input.key_presses.end(),
                       [key](const KeyPress& press) { return press.key == key; });
}

bool ctrl_key_pressed(const Frame& frame, Key key) {
    return std::any_of(frame.input.key_presses.begin(), frame.input.key_presses.end(),
                       [&](const KeyPress& press) { return press.key == key && (press.ctrl || frame.input.ctrl); });
}

bool shift_held_for(const Frame& frame, Key key) {
    return std::any_of(frame.input.key_presses.begin(), frame.input.key_presses.end(),
                       [&](const KeyPress& press) { return press.key == key && (press.shift || frame.input.shift); });
}

// Ctrl seen on either the press or the frame rules F out, the reverse of ctrl_key_pressed.
bool fit_key_pressed(const Frame& frame) {
    return std::any_of(frame.input.key_presses.begin(), frame.input.key_presses.end(),
                       [&](const KeyPress& press) { return press.key == Key::F && !press.ctrl && !frame.input.ctrl; });
}

float zoom_gesture_factor(const Frame& frame) { return frame.input.zoom_factor; }

void apply_zoom_gesture(const Frame& frame, float& magnitude, float lower, float upper, float reset_value) {
    const float factor = zoom_gesture_factor(frame);
    // A factor of exactly 1 skips the clamp, so a magnitude already outside the limits stays as it
    // is.
    if (factor != 1.0f) magnitude = std::clamp(magnitude * factor, lower, upper);
    // Comes last and unclamped: F overrides a gesture of the same frame.
    if (fit_key_pressed(frame)) magnitude = reset_value;
}

TurnKeys apply_turn_keys(const Frame& frame, std::uint16_t& rotation) {
    const std::uint16_t before = rotation;
    // One quarter turn per frame, however many R presses it holds; 270 wraps to 0.
    if (key_pressed(frame, Key::R)) rotation = static_cast<std::uint16_t>((rotation + 90) % 360);
    TurnKeys keys;
    keys.reset = fit_key_pressed(frame);
    if (keys.reset) rotation = 0;
    // Compares the net result: R and F together at 0 give 90, then 0, so only reset is set.
    keys.turned = rotation != before;
    return keys;
}

#include "viewer/input.h"

#include <algorithm>

bool key_pressed(const Frame& frame, Key key) {
    return std::any_of(frame.input.key_presses.begin(), frame.input.key_presses.end(),
                       [key](const KeyPress& press) { return press.key == key; });
}

float zoom_gesture_factor(const Frame& frame) { return frame.input.zoom_factor; }

void apply_zoom_gesture(const Frame& frame, float& magnitude, float lower, float upper, float reset_value) {
    const float factor = zoom_gesture_factor(frame);
    if (factor != 1.0f) magnitude = std::clamp(magnitude * factor, lower, upper);
    if (key_pressed(frame, Key::F)) magnitude = reset_value;
}

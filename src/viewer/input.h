#pragma once
// The input queries and rules the views share.

#include <cstdint>

#include "toolkit/frame.h"

// True when this frame's input holds at least one press (auto-repeat included) of `key`.
// Modifiers are not looked at; several presses in one frame count once.
bool key_pressed(const Frame& frame, Key key);

// A press of `key` with Ctrl held: as the press recorded it, or held when the frame began.
bool ctrl_key_pressed(const Frame& frame, Key key);
// Whether a press of `key` this frame came with Shift held (the same two ways).
bool shift_held_for(const Frame& frame, Key key);

// F, which puts a view back to its start: not with Ctrl held, which opens the find bar.
bool fit_key_pressed(const Frame& frame);

// The multiplicative zoom of this frame's Ctrl+wheel or pinch gesture; 1.0 without one.
// One wheel notch with Ctrl held is a factor of ZOOM_PER_WHEEL_NOTCH (see the shell).
float zoom_gesture_factor(const Frame& frame);

// Applies the shared gesture-and-F rule: scale by the gesture, clamp, then reset on F.
void apply_zoom_gesture(const Frame& frame, float& magnitude, float lower, float upper, float reset_value);

// What the picture views' R and F keys did this frame to a clockwise rotation in degrees
// (0, 90, 180, 270): R turns a further quarter, F turns back upright. Both in one frame
// leave the picture upright.
struct TurnKeys {
    bool turned = false;  // the rotation changed: the picture must be turned anew
    bool reset = false;   // F was pressed: zoom and position go back to their start too
};
TurnKeys apply_turn_keys(const Frame& frame, std::uint16_t& rotation);

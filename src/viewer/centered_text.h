#pragma once

#include <string_view>

#include <imgui.h>

#include "toolkit/frame.h"

// Fills the rest of the current window with `text` centred on both axes: each line (and
// each wrapped piece of a line too wide for the area) centred on its own.
void draw_centered_text(Frame& frame, std::string_view text, ImU32 colour);

#pragma once

#include <string_view>

#include "toolkit/frame.h"

// The notice box at the top-left corner, over everything else: black for a success, dark
// red for a failure, white text wrapped to the window. `below` moves it down that many
// pixels (a box above it); returns where the next box goes, as a `below` for it.
float draw_notice(Frame& frame, std::string_view text, bool ok, float below = 0.0f);

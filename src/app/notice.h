#pragma once

#include <string_view>

#include "toolkit/frame.h"

// The notice box at the top-left corner, over everything else: black for a success, dark
// red for a failure, white text wrapped to the window.
void draw_notice(Frame& frame, std::string_view text, bool ok);

#pragma once

#include <string_view>

#include "toolkit/frame.h"
#include "viewer/text_grid_cache.h"
#include "viewer/view_area.h"

// A read-only monospace box over `area`: wrapped at its width (ambiguous-width characters in
// two cells where the face draws them wide), only the visible rows laid out and drawn,
// scrolled by wheel, keys, dragging and its own scroll bar; at least four rows high.
// Used by the text view and the Markdown source view.
void show_text_grid(Frame& frame, std::string_view text, TextLayoutCache& cache, float points, const ViewArea& area);

#pragma once

#include <string>
#include <string_view>

#include "detect/document.h"
#include "toolkit/frame.h"
#include "viewer/view_area.h"

void show_text_view(Frame& frame, TextDoc& document, bool show_status_line);

// "{lines}行  {points}pt  {size}"
std::string text_status_text(const TextDoc& document);

// A read-only monospace box over `area`: wrapped at its width, only the visible rows laid out
// and drawn, scrolled by wheel, keys, dragging and its own scroll bar; at least four rows high.
// Used by the text view and the Markdown source view.
void show_text_grid(Frame& frame, std::string_view text, TextLayoutCache& cache, float points, const ViewArea& area);

#pragma once
// Vertical scrolling for the views that keep their position themselves, as a double in rows
// or pixels (ImGui's float window scrolling would lose whole rows on long files): the text
// grid, the rendered Markdown and the CSV table. Every way of moving such a view goes
// through scroll_area(), so a new one is added there once for all of them.

#include "detect/scroll_state.h"
#include "toolkit/frame.h"
#include "viewer/view_area.h"

inline constexpr float SCROLL_BAR_POINTS = 12.0f;  // the text and Markdown views' bar width
inline constexpr double WHEEL_LINES = 3.0;         // lines per wheel notch

// A view's content and steps, all in the view's unit (rows or pixels).
struct ScrollExtent {
    double total = 0.0;      // the content's height
    double page = 0.0;       // the view's height
    double line = 1.0;       // one Up/Down press; a wheel notch is WHEEL_LINES of these
    double page_step = 1.0;  // one PageUp/PageDown press
};

// One frame of scrolling, in this order: a pending fraction of the total, the wheel (only
// while `hovered`: the pointer is over the view), Up/Down, PageUp/PageDown, Home/End, the
// clamp to [0, total - page], then the scroll bar in `bar`, which shows only while the
// content is taller than the page. A press on the bar's thumb drags it from where it was
// taken; a press beside the thumb first centres the thumb under the pointer.
void scroll_area(const Frame& frame, ScrollState& state, const ScrollExtent& extent, bool hovered, const ViewArea& bar,
                 const char* bar_id);

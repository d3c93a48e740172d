#pragma once
// Scrolling for the views that keep their position themselves, as a double in rows
// or pixels (ImGui's float window scrolling would lose whole rows on long files): the text
// grid, the rendered Markdown and the CSV table. Every way of moving such a view goes
// through scroll_area(), so a new one is added there once for all of them. The PDF view,
// which ImGui scrolls as a child window, takes its drag scrolling from the same
// content_drag_scroll().

#include "toolkit/frame.h"
#include "viewer/scroll_state.h"
#include "viewer/view_area.h"

inline constexpr float SCROLL_BAR_POINTS = 12.0f;  // the text and Markdown views' bar width
inline constexpr double WHEEL_LINES = 3.0;         // lines per wheel notch

// A view's content and steps, all in the view's unit (rows or pixels).
struct ScrollExtent {
    double total = 0.0;      // the content's height
    double page = 0.0;       // the view's height
    double line = 1.0;       // one Up/Down press; a wheel notch is WHEEL_LINES of these
    double page_step = 1.0;  // one PageUp/PageDown press
    double unit_pixels = 1.0;  // screen pixels per unit: a drag moves the content with the pointer
};

// What the pointer is over this frame.
struct ScrollPointer {
    bool over_view = false;     // anywhere on the view: the wheel scrolls it
    bool over_content = false;  // on the scrolled content itself: a press there may start a drag
};

// The scroll a primary-button drag of the content asks for this frame, in pixels along x and
// y (positive: towards the end), so that the content follows the pointer. A drag begins with a
// press while `over_content` and moves nothing until the pointer has gone ImGui's
// io.MouseDragThreshold from the press, so a click stays a click. A widget on the content
// that takes the press itself (a header, a column border, a scroll bar) ends the drag by
// setting `drag` to None.
ImVec2 content_drag_scroll(ContentDrag& drag, bool over_content);

// One frame of vertical scrolling, in this order: a pending fraction of the total, the wheel (only
// while the pointer is over the view), Up/Down, PageUp/PageDown, Home/End, a drag of the
// content, the clamp to [0, total - page], then the scroll bar in `bar`, which shows only
// while the content is taller than the page. A press on the bar's thumb drags it from where
// it was taken; a press beside the thumb first centres the thumb under the pointer. Returns the
// content drag it read (content_drag_scroll), whose x a view that also scrolls sideways hands
// to scroll_sideways().
ImVec2 scroll_area(const Frame& frame, ScrollState& state, const ScrollExtent& extent, ScrollPointer pointer, const ViewArea& bar,
                   const char* bar_id);

// One frame of sideways scrolling, in the extent's unit across: the horizontal wheel and
// Shift with the vertical wheel (while `over_view`; the view then keeps the vertical wheel
// from scrolling rows), `drag_x` pixels of a content drag, the clamp, then a horizontal bar
// in `bar` that shows only while the content is wider than the page.
void scroll_sideways(ScrollState& state, const ScrollExtent& extent, bool over_view, float drag_x, const ViewArea& bar,
                     const char* bar_id);

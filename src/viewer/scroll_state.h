#pragma once
// Where a scrolled view stands, kept with its document between frames. The views move it
// through scroll_area() (viewer/scroll_area.h), each in its own unit: rows or pixels, as a
// double, since a float loses whole rows on a file of millions of them.

// A drag of the content with the primary button, from the press to the release: pressed on
// the content, then moving once the pointer has gone past the toolkit's drag threshold, so a
// press that stays where it is remains a click. An int, so that views scrolled by the toolkit
// can keep it in the toolkit's own per-window storage.
enum class ContentDrag : int { None, Pressed, Moving };

struct ScrollState {
    double position = 0.0;           // units above the view's top edge, fractional
    double fraction = 0.0;           // position over the content's height, as of the last frame
    double pending_fraction = -1.0;  // set to scroll there on the next frame (0..1), else negative

    // A scroll bar drag in progress: the position and the pointer's y when it began.
    double drag_start_position = 0.0;
    float drag_start_pointer = 0.0f;

    ContentDrag content_drag = ContentDrag::None;
};

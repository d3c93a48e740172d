#pragma once
// The find bar that the text, Markdown, CSV and PDF views share: a field at the top right of
// the view, how many matches there are so far, and a word when a step went round an end. The
// bar only gathers what the user asks; each kind searches its own document (the kinds table's
// `find`) and draws its own highlights.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/frame.h"

// Which way the user asked to move this frame.
enum class FindStep { None, Next, Previous };

// What the view is asked to do this frame.
struct FindRequest {
    std::string_view query;       // UTF-8; empty: nothing to find (highlights go)
    std::uint64_t generation = 0;  // changes whenever the query does, or the document
    FindStep step = FindStep::None;
};

// Where a search stands, as the bar shows it: "3 / 120", "… " while it still counts.
enum class FindWrap { None, ToStart, ToEnd };
struct FindStatus {
    std::size_t current = 0;  // 1-based; 0: no current match
    std::size_t total = 0;    // found so far
    bool counting = false;    // the document is not searched through yet
    FindWrap wrapped = FindWrap::None;  // the last step went round an end
};

struct FindBarState {
    bool open = false;
    bool focus_field = false;   // give the field the keyboard focus when it is next drawn
    bool field_active = false;  // the field held the keyboard focus as the last frame ended
    std::string query;          // as typed
    std::uint64_t generation = 1;
    FindStep step = FindStep::None;  // asked for this frame, handed to the view, then cleared
    FindWrap shown_wrap = FindWrap::None;  // the last word about going round, kept until the next step
};

// Reads this frame's keys for the bar, before any global or view key is looked at:
// Ctrl+F, "/" and F3 open it with the field focused (F3, Enter on an open bar step to the next
// match; with Shift, to the previous); Escape closes it. While the field has the focus every
// other key press but Ctrl+C (which copies the current match) is taken out of the frame, so
// typing "q" or Space never reaches a view or the window. `can_find`: the open document has something to search.
void take_find_keys(Frame& frame, FindBarState& bar, bool can_find);

// The request for the view this frame (and the step is then spent).
FindRequest find_request(FindBarState& bar);

// Draws the open bar at the top right of the window with `status`, in a window of its own over
// the view, and takes what was typed into the field.
void draw_find_bar(Frame& frame, FindBarState& bar, const FindStatus& status);

// "3 / 120", "3 / 120…" while counting, "0 / 0" for none.
std::string find_count_text(const FindStatus& status);

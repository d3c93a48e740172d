#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "toolkit/frame.h"
#include "viewer/view_area.h"

inline constexpr float STATUS_FONT_POINTS = 11.0f;
// Opaque, so the line reads the same over any text, table or picture under it.
inline constexpr ImU32 STATUS_BOX_COLOUR = IM_COL32(0, 0, 0, 255);
inline constexpr ImU32 STATUS_TEXT_COLOUR = IM_COL32(255, 255, 255, 255);

// "{} B", "{:.1} KB" or "{:.1} MB" (binary units, ties to even on the exact double).
std::string format_file_size(std::uint64_t bytes);

// Paints `text` on one line with its box, bottom-right corner 8 points inside `corner`.
void draw_status_line(Frame& frame, ImDrawList& painter, ImVec2 corner, std::string_view text);

// How far above the view area's bottom edge the status line's box reaches, in pixels, for any
// text: the band that a view keeps its last line out of (ViewArea::status_band).
float status_line_band(const Frame& frame);

// The status line of a view, at the bottom-right corner of its `area`, painted over
// everything the view drew there, child windows (the CSV table, the PDF page and its scroll
// bars) included. Every view calls it last.
void draw_status_line_over(Frame& frame, const ViewArea& area, std::string_view text);

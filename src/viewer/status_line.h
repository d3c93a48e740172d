#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "toolkit/frame.h"
#include "viewer/view_area.h"

inline constexpr float STATUS_FONT_POINTS = 11.0f;

// "{} B", "{:.1} KB" or "{:.1} MB" (binary units, ties to even on the exact double).
std::string format_file_size(std::uint64_t bytes);

// Paints `text` on one line with its box, bottom-right corner 8 points inside `corner`.
void draw_status_line(Frame& frame, ImDrawList& painter, ImVec2 corner, std::string_view text);

// The status line of a view, at the bottom-right corner of its `area`, painted over
// everything the view drew there, child windows (the CSV table, the PDF page and its scroll
// bars) included. Every view calls it last.
void draw_status_line_over(Frame& frame, const ViewArea& area, std::string_view text);

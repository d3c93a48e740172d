#pragma once
// The CSV table drawn as our own grid rather than with ImGui's table widget: that widget holds
// at most 64 columns, and its float positions cannot place rows exactly once the content is
// millions of pixels tall. The grid keeps its scroll position in rows as a double and only
// ever positions the rows in view relative to the body's top edge, so the last of millions
// of rows lands exactly at the bottom. Columns wider than the view scroll sideways under a
// pinned first column (see table_columns.h).

#include <cstddef>
#include <optional>
#include <string>

#include <imgui.h>

#include "toolkit/frame.h"
#include "viewer/csv/csv_doc.h"

// The header text of `column` (cut to what can show when very long), with " ▲" or " ▼" after
// the sorted one.
std::string csv_header_label(const CsvDoc& csv, std::size_t column);

// Draws the header and the rows in view inside [min, max], handling the wheel, the scroll
// keys, the scroll bars, column resizing and the tooltip of a cut cell. Returns the column
// whose header was clicked.
std::optional<std::size_t> draw_csv_table(Frame& frame, CsvDoc& csv, ImVec2 min, ImVec2 max);

#pragma once

#include <string>

#include "toolkit/frame.h"
#include "viewer/csv/csv_doc.h"
#include "viewer/view_area.h"

// One frame of the CSV table: zoom and F, the table, a header click's sort (visible from the
// next frame on, as the table is already drawn; a large table's once its worker has sorted
// it, see csv_sorting.h), what the user must hear about the read, the status line.
// Draws one frame of the view over `area` and returns its status line text.
std::string show_csv_view(Frame& frame, CsvDoc& document, const ViewArea& area);

// "{}行  {}列  {:.0}pt  {}": rows below the header, columns, font size, file size; then what
// is still going on: the read's share, a sort waiting for it or running.
std::string csv_status_text(const CsvDoc& document);

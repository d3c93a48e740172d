#include "viewer/csv/table_view.h"

#include <cstdio>

#include "core/texts.h"
#include "toolkit/type_sizes.h"
#include "viewer/csv/row_sort.h"
#include "viewer/csv/table_grid.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/view_area.h"

std::string csv_status_text(const CsvDoc& document) {
    char text[160];
    std::snprintf(text, sizeof text, CSV_STATUS_FORMAT, document.row_count(), document.column_count,
                  static_cast<double>(document.font_size), format_file_size(document.file_size).c_str());
    return text;
}

std::string show_csv_view(Frame& frame, CsvDoc& document, const ViewArea& area) {
    apply_zoom_gesture(frame, document.font_size, MIN_ZOOM_POINTS, MAX_ZOOM_POINTS, BODY_POINTS);
    // The table ends above the status line, so neither its last row nor its sideways bar is
    // ever under it.
    const ImVec2 bottom_right(area.max.x, area.max.y - area.status_band);
    const std::optional<std::size_t> clicked = draw_csv_table(frame, document, area.min, bottom_right);

    if (clicked) {
        if (document.sort_column == *clicked) {
            document.sort_ascending = !document.sort_ascending;
        } else {
            document.sort_column = *clicked;
            document.sort_ascending = true;
        }
        sort_rows(document, *clicked, document.sort_ascending);
        frame.request_redraw_after(0.0);  // this frame is drawn already: show the new order at once
    }

    return csv_status_text(document);
}

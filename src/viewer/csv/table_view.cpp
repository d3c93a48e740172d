#include "viewer/csv/table_view.h"

#include <cstdio>

#include "core/texts.h"
#include "toolkit/type_sizes.h"
#include "viewer/csv/csv_growth.h"
#include "viewer/csv/csv_sorting.h"
#include "viewer/csv/table_grid.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/tool_work.h"
#include "viewer/view_area.h"

namespace {

// How often a frame looks whether a sort on its worker thread has finished.
constexpr double SORT_POLL_SECONDS = 0.03;

}  // namespace

std::string csv_status_text(const CsvDoc& document) {
    char text[160];
    std::snprintf(text, sizeof text, CSV_STATUS_FORMAT, document.row_count(), document.column_count,
                  static_cast<double>(document.font_size), format_file_size(document.file_size).c_str());
    std::string status = text;
    if (document.growing())
        status += CSV_STATUS_PART + progress_text(WorkProgress{LOADING_PROGRESS, document.bytes_read, document.file_size, WorkUnit::Fraction});
    if (document.sorting.busy()) status += std::string(CSV_STATUS_PART) + (document.growing() ? CSV_SORT_WAITING : CSV_SORTING);
    return status;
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
        request_sort(document, SortRequest{*clicked, document.sort_ascending});
    }
    // A small table is sorted here and now, a large one's new order taken in once its worker
    // is done; this frame is drawn already, so the next one shows the new order at once.
    const SortAdvance sorts = advance_sorts(document);
    if (sorts.reordered || clicked) frame.request_redraw_after(0.0);
    else if (sorts.busy) frame.request_redraw_after(SORT_POLL_SECONDS);

    if (ctrl_key_pressed(frame, Key::A)) document.selection = whole_table(document);
    if (ctrl_key_pressed(frame, Key::C) && !document.selection.empty())
        frame.commands.clipboard = csv_selected_text(document, document.selection);

    if (!document.read_problem.empty() && !document.read_problem_told) {
        frame.request_notice(read_notice_text(document.read_problem, document.row_count()), false);
        document.read_problem_told = true;
    }
    return csv_status_text(document);
}

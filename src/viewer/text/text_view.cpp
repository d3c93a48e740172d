/*
 * Applies the zoom before drawing, so the grid and the status text both use the new font size in
 * the same frame; the status text is returned, not drawn.
 */
#include "viewer/text/text_view.h"

#include <cstdio>

#include "core/texts.h"
#include "toolkit/type_sizes.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/text_grid.h"

std::string show_text_view(Frame& frame, TextDoc& document, const ViewArea& area) {
    apply_zoom_gesture(frame, document.font_size, MIN_ZOOM_POINTS, MAX_ZOOM_POINTS, BODY_POINTS);
    show_text_grid(frame, document.text, document.layout, document.font_size, area);
    return text_status_text(document);
}

std::string text_status_text(const TextDoc& document) {
    // snprintf cuts off whatever exceeds 127 bytes.
    char status[128];
    std::snprintf(status, sizeof status, TEXT_STATUS_FORMAT, document.line_count, static_cast<double>(document.font_size),
                  format_file_size(document.file_size).c_str());
    return status;
}

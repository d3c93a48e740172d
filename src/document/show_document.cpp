/*
 * Draws the welcome text when no document is open; otherwise the kind's own view draws it.
 */
#include "document/show_document.h"

#include "core/texts.h"
#include "document/document_kinds.h"
#include "viewer/centered_text.h"
#include "viewer/status_line.h"

void show_document(Frame& frame, std::optional<Document>& document, bool show_status_line) {
    if (!document) {
        draw_centered_text(frame, WELCOME_TEXT, ImGui::GetColorU32(ImGuiCol_Text));
        return;
    }
    ViewArea area = remaining_view_area();
    // The view learns of the band before drawing, but its status text exists only afterwards, so
    // that goes on top last.
    if (show_status_line) area.status_band = status_line_band(frame);
    const std::string status = kind_of(*document).show(frame, *document, area);
    if (show_status_line && !status.empty()) draw_status_line_over(frame, area, status);
}

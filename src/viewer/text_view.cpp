/*
 * Draws a text document for one frame. It takes the view's area and handles the zoom gesture, then
 * fills a child window of that size with the text in the document's own font size. The optional
 * status line comes last, anchored at the area's lower right corner.
 */
#include "viewer/text_view.h"


#include <cstdio>

#include "toolkit/font_library.h"
#include "viewer/input.h"
#include "viewer/status_line.h"

// Minimal read-only view: the whole text in one wrapped label inside a scroll area.
void show_text_view(Frame& frame, TextDoc& document, bool show_status_line) {
    const ViewArea area = take_view_area();
    apply_zoom_gesture(frame, document.font_size, 6.0f, 72.0f, 14.0f);
    {
        ScopedFont font(frame.fonts, FontFace::Monospace, document.font_size);
        ImGui::BeginChild("text", area.size());
        ImGui::PushTextWrapPos(0.0f);
        // Passing the end pointer spares a scan for the terminator, and unformatted output leaves
        // percent signs in the text as they are.
        ImGui::TextUnformatted(document.text.data(), document.text.data() + document.text.size());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
    }
    if (show_status_line) {
        char status[128];
        std::snprintf(status, sizeof status, "%zu行  %.0fpt  %s", document.line_count,
                      static_cast<double>(document.font_size), format_file_size(document.file_size).c_str());
        draw_status_line(frame, *ImGui::GetWindowDrawList(), area.max, status);
    }
}

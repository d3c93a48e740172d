/*
 * Shows a document's unparsed source in a child window, sized by the document's zoom, with the
 * file size as an optional status line.
 */
#include "viewer/markdown_view.h"

#include <cstdio>

#include "toolkit/font_library.h"
#include "viewer/input.h"
#include "viewer/status_line.h"

// Minimal view: the Markdown source as wrapped text until the renderer lands.
void show_markdown_view(Frame& frame, MarkdownDoc& document, bool show_status_line) {
    const ViewArea area = take_view_area();
    // Runs before the font is chosen, so a zoom change shows in the same frame; scale 2 gives 28
    // points.
    apply_zoom_gesture(frame, document.scale, 0.5f, 4.0f, 1.0f);
    {
        ScopedFont font(frame.fonts, FontFace::Proportional, 14.0f * document.scale);
        ImGui::BeginChild("markdown", area.size());
        // Zero wraps at the child window's right edge, not at a fixed column.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(document.source.data(), document.source.data() + document.source.size());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
    }
    if (show_status_line) draw_status_line(frame, *ImGui::GetWindowDrawList(), area.max, format_file_size(document.file_size));
}

#include "viewer/pdf/page_view.h"

#include "viewer/status_line.h"

void show_pdf_view(Frame& frame, PdfDoc& document, bool show_status_line) {
    const ViewArea area = take_view_area();
    if (show_status_line) draw_status_line(frame, *ImGui::GetWindowDrawList(), area.max, format_file_size(document.file_size));
}

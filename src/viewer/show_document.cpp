/*
 * Draws one frame of whatever is open: the variant's current type selects the view, while a
 * missing document or a failed one becomes centred text.
 */
#include "viewer/show_document.h"

#include "viewer/centered_text.h"
#include "viewer/csv/table_view.h"
#include "viewer/img/image_view.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/pdf/page_view.h"
#include "viewer/text/text_view.h"

namespace {

constexpr ImU32 ERROR_COLOUR = IM_COL32(255, 0, 0, 255);

// Joins the lambdas into one callable, so std::visit picks a handler by ordinary overload
// resolution. A document type that no lambda accepts is a compile error, which makes a new type in
// the variant show up here.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

void show_document(Frame& frame, std::optional<Document>& document, bool show_status_line) {
    if (!document) {
        draw_centered_text(frame, WELCOME_TEXT, ImGui::GetColorU32(ImGuiCol_Text));
        return;
    }
    std::visit(Overloaded{
                   [&](ImageDoc& image) { show_image_view(frame, image, show_status_line); },
                   [&](TextDoc& text) { show_text_view(frame, text, show_status_line); },
                   [&](MarkdownDoc& markdown) { show_markdown_view(frame, markdown, show_status_line); },
                   [&](CsvDoc& csv) { show_csv_view(frame, csv, show_status_line); },
                   [&](PdfDoc& pdf) { show_pdf_view(frame, pdf, show_status_line); },
                   [&](ErrorDoc& error) { draw_centered_text(frame, error.message, ERROR_COLOUR); },
               },
               *document);
}

#include "document/document_kinds.h"

#include "core/texts.h"
#include "viewer/centered_text.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/csv/table_view.h"
#include "viewer/img/image_compression.h"
#include "viewer/img/image_loader.h"
#include "viewer/img/image_view.h"
#include "viewer/markdown/markdown_loader.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/pdf/page_view.h"
#include "viewer/pdf/pdf_compression.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/pdf/pdf_split.h"
#include "viewer/text/text_loader.h"
#include "viewer/text/text_view.h"

namespace {

constexpr ImU32 ERROR_COLOUR = IM_COL32(255, 0, 0, 255);

using Path = std::filesystem::path;

// In the order of Document's alternatives: kind_of indexes it by the alternative held.
const DocumentKind KINDS[] = {
    {
        FileKind::Image,
        [](const Path& path, TextureStore& textures) { return document_from(load_image_document(path, textures)); },
        [](Frame& frame, Document& document, const ViewArea& area) {
            return show_image_view(frame, std::get<ImageDoc>(document), area);
        },
        {[](const Document& document) { return compress_image(std::get<ImageDoc>(document)); }, COMPRESSION_FAILED},
        {},
        nullptr,
    },
    {
        FileKind::Text,
        [](const Path& path, TextureStore&) { return document_from(load_text_document(path)); },
        [](Frame& frame, Document& document, const ViewArea& area) {
            return show_text_view(frame, std::get<TextDoc>(document), area);
        },
        {},
        {},
        nullptr,
    },
    {
        FileKind::Markdown,
        [](const Path& path, TextureStore&) { return document_from(load_markdown_document(path)); },
        [](Frame& frame, Document& document, const ViewArea& area) {
            return show_markdown_view(frame, std::get<MarkdownDoc>(document), area);
        },
        {},
        {},
        nullptr,
    },
    {
        FileKind::Csv,
        [](const Path& path, TextureStore&) { return document_from(load_csv_document(path)); },
        [](Frame& frame, Document& document, const ViewArea& area) {
            return show_csv_view(frame, std::get<CsvDoc>(document), area);
        },
        {},
        {},
        nullptr,
    },
    {
        FileKind::Pdf,
        [](const Path& path, TextureStore&) { return document_from(load_pdf_document(path)); },
        [](Frame& frame, Document& document, const ViewArea& area) {
            return show_pdf_view(frame, std::get<PdfDoc>(document), area);
        },
        {[](const Document& document) { return compress_pdf(std::get<PdfDoc>(document)); }, COMPRESSION_FAILED},
        {[](const Document& document) { return split_pdf(std::get<PdfDoc>(document)); }, SPLIT_FAILED},
        [](const Document& document) { return std::get<PdfDoc>(document).load_notice; },
    },
    {
        std::nullopt,
        nullptr,
        [](Frame& frame, Document& document, const ViewArea&) {
            draw_centered_text(frame, std::get<ErrorDoc>(document).message, ERROR_COLOUR);
            return std::string();
        },
        {},
        {},
        nullptr,
    },
};
static_assert(std::size(KINDS) == std::variant_size_v<Document>, "one row per alternative of Document");

}  // namespace

const DocumentKind& kind_of(const Document& document) { return KINDS[document.index()]; }

const DocumentKind& kind_for(FileKind file_kind) {
    for (const DocumentKind& kind : KINDS)
        if (kind.file_kind == file_kind) return kind;
    return KINDS[std::variant_size_v<Document> - 1];  // unreachable: every file kind has its row
}

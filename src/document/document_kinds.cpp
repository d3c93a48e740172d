/*
 * Gives each alternative of Document one row of function pointers, so a caller can load, show,
 * grow, search or stop a document without naming its type. kind_for finds a row by file kind,
 * kind_of by the alternative held. The adapters between unwrap the variant with std::get and pass
 * the typed document on; they keep no state of their own. Call one only through the row of the
 * document it is given, since std::get throws std::bad_variant_access for another alternative.
 */
#include "document/document_kinds.h"

#include "core/texts.h"
#include "viewer/centered_text.h"
#include "viewer/csv/csv_find.h"
#include "viewer/csv/csv_growth.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/csv/table_view.h"
#include "viewer/csv/table_view_state.h"
#include "viewer/img/image_compression.h"
#include "viewer/img/image_growth.h"
#include "viewer/img/image_loader.h"
#include "viewer/img/image_view.h"
#include "viewer/img/image_view_state.h"
#include "viewer/markdown/markdown_find.h"
#include "viewer/markdown/markdown_loader.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/markdown/markdown_view_state.h"
#include "viewer/pdf/page_view.h"
#include "viewer/pdf/page_view_state.h"
#include "viewer/pdf/pdf_find.h"
#include "viewer/pdf/pdf_compression.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/pdf/pdf_split.h"
#include "viewer/text/text_growth.h"
#include "viewer/text/text_loader.h"
#include "viewer/text/text_view.h"
#include "viewer/text/text_view_state.h"

namespace {

constexpr ImU32 ERROR_COLOUR = IM_COL32(255, 0, 0, 255);

using Path = std::filesystem::path;

// Adapters from each kind's own functions to the table's common signatures.
template <class Doc, Result<Doc> (*LOAD)(const Path&, const WorkPass&)>
Document load_file(const Path& path, const WorkPass& pass) {
    // A failed load comes back as an ErrorDoc, so the result may belong to another row than the
    // one that loaded it: look it up again with kind_of.
    return document_from(LOAD(path, pass));
}

// Kinds whose loader neither reports progress nor stops early.
template <class Doc, Result<Doc> (*LOAD)(const Path&)>
Document load_whole_file(const Path& path, const WorkPass&) {
    return document_from(LOAD(path));
}

// The pass goes unused, so a request to stop has no effect until load_pdf_document returns.
Document load_pdf_file(const Path& path, const WorkPass&) { return document_from(load_pdf_document(path)); }

void attach_image(Document& document, TextureStore& textures) {
    attach_image_document(std::get<ImageDoc>(document), textures);
}

// A picture that could not be decoded whole after its preview was shown becomes the Error
// document, as it would have been had the file been opened whole.
bool grow_image(Document& document, TextureStore& textures, double seconds) {
    // On failure the error text goes by value into the new ErrorDoc, whose assignment destroys the
    // ImageDoc. References into the picture, and a row fetched before the call, are then out of
    // date: the Error row has no growth step.
    const Result<bool> grown = grow_image_document(std::get<ImageDoc>(document), textures, seconds);
    if (grown) return grown.value();
    document = error_document(grown.error());
    return false;
}

std::optional<WorkProgress> image_progress(const Document& document) {
    return image_growth_progress(std::get<ImageDoc>(document));
}

void stop_image(Document& document) { stop_image_growth(std::get<ImageDoc>(document)); }

// VIEW is a template argument, so each instance is a plain function whose address fits the table
// without capturing anything.
template <class Doc, std::string (*VIEW)(Frame&, Doc&, const ViewArea&)>
std::string show(Frame& frame, Document& document, const ViewArea& area) {
    return VIEW(frame, std::get<Doc>(document), area);
}

std::string show_error(Frame& frame, Document& document, const ViewArea&) {
    draw_centered_text(frame, std::get<ErrorDoc>(document).message, ERROR_COLOUR);
    return std::string();
}

// START receives a reference into the variant, not a copy; replacing the document would leave work
// that kept it dangling.
template <class Doc, std::unique_ptr<ToolWork> (*START)(const Doc&)>
std::unique_ptr<ToolWork> start(const Document& document) {
    return START(std::get<Doc>(document));
}

template <class Doc, FindStatus (*FIND)(Doc&, const FindRequest&, double)>
FindStatus find(Document& document, const FindRequest& request, double seconds) {
    return FIND(std::get<Doc>(document), request, seconds);
}

std::string pdf_load_notice(const Document& document) { return std::get<PdfDoc>(document).load_notice; }

// Both documents must hold Doc. A reload that failed holds an ErrorDoc instead, so compare the
// kinds before calling.
template <class Doc, void (*KEEP)(const Doc&, Doc&)>
void keep_view(const Document& old, Document& reloaded) {
    KEEP(std::get<Doc>(old), std::get<Doc>(reloaded));
}

// The CSV and text rows set step but leave progress null, so test each growth pointer by itself.
bool grow_csv(Document& document, TextureStore&, double seconds) { return grow_csv_document(std::get<CsvDoc>(document), seconds); }
void stop_csv(Document& document) { stop_csv_growth(std::get<CsvDoc>(document)); }

bool grow_text(Document& document, TextureStore&, double seconds) { return grow_text_document(std::get<TextDoc>(document), seconds); }
void stop_text(Document& document) { stop_text_growth(std::get<TextDoc>(document)); }

// In the order of Document's alternatives: kind_of indexes it by the alternative held.
const DocumentKind KINDS[] = {
    {FileKind::Image, load_file<ImageDoc, read_image_document>, attach_image, show<ImageDoc, show_image_view>,
     {start<ImageDoc, start_image_compression>, COMPRESSION_FAILED, COMPRESSION_CANCELLED}, {}, nullptr,
     {grow_image, image_progress, stop_image}, nullptr, keep_view<ImageDoc, keep_image_view>},
    {FileKind::Text, load_file<TextDoc, load_text_document>, nullptr, show<TextDoc, show_text_view>, {}, {}, nullptr,
     {grow_text, nullptr, stop_text}, nullptr, keep_view<TextDoc, keep_text_view>},
    {FileKind::Markdown, load_whole_file<MarkdownDoc, load_markdown_document>, nullptr,
     show<MarkdownDoc, show_markdown_view>, {}, {}, nullptr, {}, find<MarkdownDoc, find_in_markdown>,
     keep_view<MarkdownDoc, keep_markdown_view>},
    {FileKind::Csv, load_file<CsvDoc, load_csv_document>, nullptr, show<CsvDoc, show_csv_view>, {}, {}, nullptr,
     {grow_csv, nullptr, stop_csv}, find<CsvDoc, find_in_csv>, keep_view<CsvDoc, keep_csv_view>},
    {FileKind::Pdf, load_pdf_file, nullptr, show<PdfDoc, show_pdf_view>,
     {start<PdfDoc, start_pdf_compression>, COMPRESSION_FAILED, COMPRESSION_CANCELLED},
     {start<PdfDoc, start_pdf_split>, SPLIT_FAILED, SPLIT_CANCELLED}, pdf_load_notice, {}, find<PdfDoc, find_in_pdf>,
     keep_view<PdfDoc, keep_pdf_view>},
    {std::nullopt, nullptr, nullptr, show_error, {}, {}, nullptr},
};
// Checks the count only: two swapped rows would still compile, and their adapters would then throw
// from std::get.
static_assert(std::size(KINDS) == std::variant_size_v<Document>, "one row per alternative of Document");

}  // namespace

// A CsvDoc is alternative 3, counted from 0, and so gets the fourth row.
const DocumentKind& kind_of(const Document& document) { return KINDS[document.index()]; }

const DocumentKind* kind_for(FileKind file_kind) {
    // The Error row's file_kind is nullopt, which equals no FileKind, so this search never returns
    // it.
    for (const DocumentKind& kind : KINDS)
        if (kind.file_kind == file_kind) return &kind;
    return nullptr;
}

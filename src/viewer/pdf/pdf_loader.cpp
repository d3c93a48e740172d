#include "viewer/pdf/pdf_loader.h"

#include <new>
#include <string>

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pdf/page_render.h"
#include "viewer/pdf/pdf_engine.h"

namespace {

// What the user reads about a document cut short at zero-based page `failed_index`.
std::string page_load_notice(std::size_t failed_index, std::size_t page_count, const std::string& reason) {
    const std::string kept = failed_index == 1 ? PDF_CUT_SHORT_FIRST_ONLY
                                               : PDF_CUT_SHORT_FIRST_TO + std::to_string(failed_index) + PDF_CUT_SHORT_PAGES;
    return std::to_string(failed_index + 1) + PDF_CUT_SHORT + reason + PDF_CUT_SHORT_TOTAL + std::to_string(page_count) +
           PDF_PAGES_OF + kept + PDF_CUT_SHORT_END;
}

std::string page_limit_notice(std::size_t shown, std::size_t page_count) {
    return PDF_PAGE_LIMIT + std::to_string(page_count) + PDF_PAGE_LIMIT_PAGES_OF + std::to_string(shown) + PDF_PAGE_LIMIT_END;
}

void add_notice(std::string& notice, const std::string& line) {
    if (!notice.empty()) notice += "\n";
    notice += line;
}

// The engine's refusal to open the file, as the Error document says it.
std::string open_failure(FrameReader& reader) {
    const std::int32_t code = reader.i32();
    const std::string text = reader.text();
    if (code == ENGINE_MISSING) return text;
    if (code == FPDF_ERR_PASSWORD) return PDF_PASSWORD_MESSAGE;
    return PDF_LOAD_FAILED + text;
}

// The document as the engine's Opened answer describes it, each number checked: the engine
// process is not trusted to send sense.
Result<PdfDoc> opened_document(const std::filesystem::path& path, FrameReader& reader, std::unique_ptr<EngineClient> client,
                               std::size_t max_pages) {
    const std::uint32_t file_pages = reader.u32();
    const std::uint32_t pages = reader.u32();
    if (!reader.ok() || pages > file_pages || pages > max_pages) return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED);
    std::vector<PageSize> sizes(pages);
    for (PageSize& size : sizes) size = PageSize{reader.f32(), reader.f32()};
    const std::string cut_reason = reader.text();
    if (!reader.ok() || !reader.at_end()) return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED);
    if (pages == 0) return Result<PdfDoc>::failure(PDF_NO_PAGES);

    PdfDoc pdf;
    pdf.path = path;
    pdf.file_size = platform::file_size(path).value_or(0);
    if (!cut_reason.empty()) add_notice(pdf.load_notice, page_load_notice(pages, file_pages, cut_reason));
    else if (pages < file_pages) add_notice(pdf.load_notice, page_limit_notice(pages, file_pages));
    pdf.pages = std::make_unique<PdfPages>(path, std::move(client), std::move(sizes), max_pages);
    // The first page comes with the document, so the first frame shows it.
    pdf.pages->settle(0, PDF_PAGE_SECONDS + PDF_ENGINE_GRACE_SECONDS + 0.5);
    return pdf;
}

Result<PdfDoc> load_pdf(const std::filesystem::path& path, std::size_t max_pages) {
    const std::optional<std::string> utf8 = platform::native_to_utf8(path.native());
    if (!utf8) return Result<PdfDoc>::failure(INVALID_PATH_CHARACTERS);
    auto client = std::make_unique<EngineClient>();
    if (Status sent = client->send(FrameWriter(EngineMessage::Open).text(*utf8).u32(static_cast<std::uint32_t>(max_pages)).finish()); !sent)
        return Result<PdfDoc>::failure(PDF_LOAD_FAILED + sent.error());
    std::optional<EngineEvent> answer = client->wait(PDF_OPEN_SECONDS);
    if (!answer) return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_OPEN_TIME_TEXT);
    if (answer->ended) return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED);
    FrameReader reader(answer->frame.payload);
    if (answer->frame.type == EngineMessage::Failed) return Result<PdfDoc>::failure(open_failure(reader));
    if (answer->frame.type != EngineMessage::Opened) return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED);
    return opened_document(path, reader, std::move(client), max_pages);
}

}  // namespace

Result<PdfDoc> load_pdf_document(const std::filesystem::path& path, std::size_t max_pages) {
    // Running out of memory anywhere in a load gives the Error document, never an abort.
    try {
        return load_pdf(path, max_pages);
    } catch (const std::bad_alloc&) {
        return Result<PdfDoc>::failure(PDF_LOAD_FAILED + platform::out_of_memory_text());
    }
}

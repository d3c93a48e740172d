#include "viewer/pdf/pdf_loader.h"

#include <new>
#include <string>

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pdf/page_render.h"
#include "viewer/pdf/pdf_engine.h"

namespace {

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

// The next frame from the engine within `seconds`; none when it sent none or ended.
std::optional<EngineFrame> next_frame(EngineClient& client, double seconds) {
    std::optional<EngineEvent> event = client.wait(seconds);
    if (!event || event->ended) return std::nullopt;
    return std::move(event->frame);
}

// The document as the engine's Opened answer and the first page's size describe it, each
// number checked: the engine process is not trusted to send sense.
Result<PdfDoc> opened_document(const std::filesystem::path& path, FrameReader& opened, std::unique_ptr<EngineClient> client,
                               std::size_t max_pages) {
    const std::string broken = std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED;
    const std::uint32_t file_pages = opened.u32();
    const std::uint32_t pages = opened.u32();
    if (!opened.ok() || !opened.at_end() || pages > file_pages || pages > max_pages) return Result<PdfDoc>::failure(broken);
    if (pages == 0) return Result<PdfDoc>::failure(PDF_NO_PAGES);

    PdfDoc pdf;
    pdf.path = path;
    pdf.file_size = platform::file_size(path).value_or(0);
    if (pages < file_pages) add_notice(pdf.load_notice, page_limit_notice(pages, file_pages));
    pdf.pages = std::make_unique<PdfPages>(path, std::move(client), file_pages, pages, max_pages);
    // The first page's size comes at once; the rest follow while the document is shown.
    std::optional<EngineFrame> first = next_frame(pdf.pages->client(), PDF_OPEN_SECONDS);
    if (!first || first->type != EngineMessage::Sizes) return Result<PdfDoc>::failure(broken);
    FrameReader sizes(first->payload);
    if (!pdf.pages->take_sizes(sizes)) return Result<PdfDoc>::failure(broken);
    if (pdf.page_count() == 0) return Result<PdfDoc>::failure(PDF_NO_PAGES);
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
    if (answer->frame.type != EngineMessage::Opened)
        return Result<PdfDoc>::failure(std::string(PDF_LOAD_FAILED) + PDF_ENGINE_CRASHED);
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

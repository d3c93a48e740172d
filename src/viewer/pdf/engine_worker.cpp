#include "viewer/pdf/engine_worker.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/texts.h"
#include "platform/child_process.h"
#include "platform/platform.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pdf/engine_tools.h"
#include "viewer/pdf/page_render.h"
#include "viewer/pdf/page_text_read.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"

namespace {

// Output files go out in pieces of at most this many bytes: the viewer writes each within
// one step of its tool.
constexpr std::size_t OUTPUT_PIECE_BYTES = std::size_t{1} << 20;

// The viewer has gone when a write fails: nothing is left to do.
void send_bytes(std::span<const std::uint8_t> bytes) {
    if (!platform::write_standard_output(bytes.data(), bytes.size())) std::_Exit(0);
}

void send(const std::vector<std::uint8_t>& frame) { send_bytes(frame); }

// A page's pixels go out from where the renderer left them, the numbers after them: copying
// them into a frame first cost as much as rendering a text page.
void send_rendered(std::uint32_t index, const PixelImage& image) {
    const std::vector<std::uint8_t> numbers =
        FrameWriter(EngineMessage::Rendered).u32(index).u32(image.width).u32(image.height).finish();
    const auto fields = std::span(numbers).subspan(FRAME_HEAD_BYTES);
    send_bytes(frame_head(EngineMessage::Rendered, image.pixels.size() + fields.size()));
    send_bytes(image.pixels);
    send_bytes(fields);
}

void send_failure(int engine_error, const std::string& text) { send(FrameWriter(EngineMessage::Failed).i32(engine_error).text(text).finish()); }

// Gathers an output file's bytes, however the engine writes them, and sends them in pieces of
// OUTPUT_PIECE_BYTES (the last one shorter, and at least one piece for a file).
class OutputPieces {
public:
    void add(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), OUTPUT_PIECE_BYTES - piece_.size());
            piece_.insert(piece_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
            bytes = bytes.subspan(taken);
            if (piece_.size() == OUTPUT_PIECE_BYTES) send_piece();
        }
    }
    void finish() {
        if (!piece_.empty() || !sent_any_) send_piece();
        sent_any_ = false;
    }

private:
    void send_piece() {
        send(FrameWriter(EngineMessage::OutputBytes).bytes(piece_).finish());
        piece_.clear();
        sent_any_ = true;
    }

    std::vector<std::uint8_t> piece_;
    bool sent_any_ = false;
};

// Page sizes go out in batches of this many between requests: few enough that a request
// waits at most a few milliseconds behind them.
constexpr std::uint32_t SIZE_BATCH = 64;

class EngineServer {
public:
    void handle(const EngineFrame& frame);
    // Work for when no request waits: the page sizes not sent yet.
    bool has_idle_work() const { return document_ && sizes_sent_ < pages_; }
    void send_next_sizes();

private:
    void open(FrameReader& reader);
    void render(FrameReader& reader);
    void compress(FrameReader& reader);
    void split(FrameReader& reader);
    void page_text(FrameReader& reader);
    // The open document, or a Failed reply when there is none.
    const PdfEngineDocument* document();

    // Declared before the document so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<PdfEngine> engine_;
    std::unique_ptr<PdfEngineDocument> document_;
    std::uint32_t pages_ = 0;       // pages of the open document that the viewer shows
    std::uint32_t sizes_sent_ = 0;  // pages whose sizes have gone out
    std::vector<std::uint8_t> pixels_;  // reused from page to page
};

void EngineServer::handle(const EngineFrame& frame) {
    FrameReader reader(frame.payload);
    switch (frame.type) {
        case EngineMessage::Open: return open(reader);
        case EngineMessage::Render: return render(reader);
        case EngineMessage::Compress: return compress(reader);
        case EngineMessage::Split: return split(reader);
        case EngineMessage::Text: return page_text(reader);
        default: return send_failure(0, "unknown request");
    }
}

const PdfEngineDocument* EngineServer::document() {
    // The reply has gone out by the time the caller sees null, so the caller must just return.
    if (!document_) send_failure(0, PDF_NO_PAGES);
    return document_.get();
}

void EngineServer::open(FrameReader& reader) {
    const std::string utf8 = reader.text();
    const std::uint32_t max_pages = reader.u32();
    // The old document goes first, so a failed Open leaves none and later requests for pages are
    // refused.
    document_.reset();
    pages_ = sizes_sent_ = 0;
    // The library is bound on the first Open and kept for later ones; a failed attempt is repeated
    // on the next Open.
    if (!engine_) {
        auto bound = bind_pdf_engine();
        if (!bound) return send_failure(ENGINE_MISSING, bound.error());
        engine_ = std::move(bound.value());
    }
    const std::filesystem::path path = platform::path_from_utf8(utf8);
    PdfOpenResult opened = PdfEngineDocument::open(*engine_, path);
    if (!opened.document) return send_failure(opened.engine_error, opened.error);
    document_ = std::move(opened.document);

    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const auto file_pages = static_cast<std::uint32_t>(std::max(engine_->api().FPDF_GetPageCount(document_->handle()), 0));
    pages_ = std::min(file_pages, max_pages);
    sizes_sent_ = 0;
    send(FrameWriter(EngineMessage::Opened).u32(file_pages).u32(pages_).finish());
    // The first page's size comes at once: the viewer shows that page first.
    if (has_idle_work()) send_next_sizes();
}

void EngineServer::send_next_sizes() {
    const std::uint32_t first = sizes_sent_;
    // The first batch is one page, later ones up to 64: 100 pages go as 0, 1-64 and 65-99.
    const std::uint32_t end = std::min(pages_, first + (first == 0 ? 1 : SIZE_BATCH));
    std::vector<FS_SIZEF> read;
    std::string cut_reason;
    for (std::uint32_t index = first; index < end; ++index) {
        FS_SIZEF size{};
        if (!engine_->api().FPDF_GetPageSizeByIndexF(document_->handle(), static_cast<int>(index), &size)) {
            // The document ends here: the page indices the tools use must match the file's.
            cut_reason = page_load_failure(*engine_);
            break;
        }
        read.push_back(size);
    }
    FrameWriter sizes(EngineMessage::Sizes);
    sizes.u32(first).u32(static_cast<std::uint32_t>(read.size()));
    for (const FS_SIZEF& size : read) sizes.f32(size.width).f32(size.height);
    send(sizes.text(cut_reason).finish());
    sizes_sent_ = first + static_cast<std::uint32_t>(read.size());
    // Lowering the count ends the idle work and stops the failed page from being tried again. If
    // page 10 fails in the batch from 1, nine sizes go out and pages_ becomes 10.
    if (!cut_reason.empty()) pages_ = sizes_sent_;
}

void EngineServer::render(FrameReader& reader) {
    const std::uint32_t index = reader.u32();
    const std::uint64_t max_bytes = std::min(reader.u64(), PDF_SHOWN_PAGE_BYTES);
    const PdfEngineDocument* source = document();
    if (source == nullptr) return;
    auto rendered = render_pdf_page(*engine_, *source, static_cast<int>(index), max_bytes, PDF_PAGE_SECONDS, pixels_);
    if (!rendered) return send(FrameWriter(EngineMessage::PageFailed).u32(index).text(rendered.error()).finish());
    RenderedPage& page = rendered.value();
    if (!page.image) {
        send(FrameWriter(EngineMessage::PageStopped)
                 .u32(index)
                 .u8(static_cast<std::uint8_t>(*page.stop))
                 .u32(static_cast<std::uint32_t>(page.size.width))
                 .u32(static_cast<std::uint32_t>(page.size.height))
                 .finish());
        return;
    }
    send_rendered(index, *page.image);
    pixels_ = std::move(page.image->pixels);
}

void EngineServer::page_text(FrameReader& reader) {
    const std::uint32_t index = reader.u32();
    const PdfEngineDocument* source = document();
    if (source == nullptr) return;
    PdfPageText text;
    text.page = index;
    if (index < pages_) text = read_pdf_page_text(*engine_, *source, static_cast<int>(index));
    send(page_text_frame(text));
}

void EngineServer::compress(FrameReader& reader) {
    const std::uint16_t rotation = reader.u16();
    const std::uint32_t pages = reader.u32();
    const PdfEngineDocument* source = document();
    if (source == nullptr) return;
    const auto progress = [](std::size_t page, std::size_t count) {
        send(FrameWriter(EngineMessage::Progress).u32(static_cast<std::uint32_t>(page)).u32(static_cast<std::uint32_t>(count)).finish());
    };
    OutputPieces output;
    const SaveSink sink = [&](std::span<const std::uint8_t> bytes) { output.add(bytes); };
    if (Status compressed = compress_pdf_pages(*engine_, *source, rotation, pages, progress, sink); !compressed)
        return send_failure(0, compressed.error());  // the viewer drops whatever part of the copy came
    output.finish();
    send(FrameWriter(EngineMessage::ToolDone).finish());
}

void EngineServer::split(FrameReader& reader) {
    const std::uint16_t rotation = reader.u16();
    const std::uint32_t pages = reader.u32();
    const PdfEngineDocument* source = document();
    if (source == nullptr) return;
    OutputPieces output;
    for (std::uint32_t page = 0; page < pages; ++page) {
        send(FrameWriter(EngineMessage::Progress).u32(page).u32(pages).finish());
        auto single = single_page_pdf(*engine_, *source, static_cast<int>(page), rotation);
        if (!single) return send_failure(0, single.error());
        output.add(single.value());
        output.finish();
        send(FrameWriter(EngineMessage::OutputEnd).u32(page).finish());
    }
    send(FrameWriter(EngineMessage::ToolDone).finish());
}

}  // namespace

int serve_pdf_engine() {
    EngineServer server;
    for (;;) {
        while (server.has_idle_work() && !platform::standard_input_waiting()) server.send_next_sizes();
        auto frame = read_engine_frame(platform::read_standard_input);
        // A malformed frame leaves no way to find the start of the next, so it ends the loop like
        // a clean end.
        if (!frame || !frame.value()) return 0;
        // Running out of memory in one request becomes a Failed reply, and the loop goes on.
        try {
            server.handle(*frame.value());
        } catch (const std::bad_alloc&) {
            send_failure(0, platform::out_of_memory_text());
        }
    }
}

std::optional<int> run_pdf_engine_role_if_asked() {
    const char* role = std::getenv(PDF_ENGINE_ROLE_NAME);
    if (role == nullptr || std::strcmp(role, PDF_ENGINE_ROLE_VALUE) != 0) return std::nullopt;
    return serve_pdf_engine();
}

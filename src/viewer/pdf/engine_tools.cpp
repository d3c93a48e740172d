/*
 * Builds the PDFs that the compress and split tools hand out. For compression each page is
 * rendered, turned, encoded as a JPEG and laid over a new page of a target document, which is
 * streamed to the sink once the last page is in. For a split one page is imported into a fresh
 * document, its rotation adjusted, and the result collected in a buffer. Both ways end in
 * save_pdf_to(), and the engine reaches back into this code through two static callbacks that
 * return 1 for success and 0 for failure.
 */
#include "viewer/pdf/engine_tools.h"

#include <cstring>
#include <new>
#include <string>

#include "codec/jpeg_encoder.h"
#include "codec/premultiply.h"
#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/page_render.h"

namespace {

// The engine pulls the JPEG through this, block by block, straight from our buffer.
struct MemoryReader {
    // Borrowed: the vector must stay alive and unchanged while the engine reads.
    const std::vector<std::uint8_t>* bytes;

    static int read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size) {
        const auto& data = *static_cast<MemoryReader*>(self)->bytes;
        // Testing the position first keeps the subtraction from wrapping, and no sum is formed
        // that could overflow. With 100 bytes, a read of 20 at 90 is refused because 20 > 10.
        if (position > data.size() || size > data.size() - position) return 0;
        std::memcpy(buffer, data.data() + position, size);
        return 1;
    }
};

// FPDF_SaveAsCopy hands the record back to WriteBlock, so it comes first. No exception may
// cross the engine's frames: running out of memory here is noted and reported afterwards.
struct SinkWriter {
    FPDF_FILEWRITE record;
    const SaveSink* sink = nullptr;
    bool out_of_memory = false;

    static int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
        auto& writer = *reinterpret_cast<SinkWriter*>(self);
        // Once a block was lost, later ones are refused too, so the sink never gets bytes that
        // follow a gap.
        if (writer.out_of_memory) return 0;
        // std::bad_alloc is the one exception stopped here, so a sink must not throw anything
        // else.
        try {
            (*writer.sink)(std::span(static_cast<const std::uint8_t*>(data), size));
        } catch (const std::bad_alloc&) {
            writer.out_of_memory = true;
            return 0;
        }
        return 1;
    }
};

// Degrees to the engine's count of clockwise quarter turns; a value that is not a quarter turn
// counts as unturned.
int quarter_turns(unsigned degrees) {
    switch (degrees) {
        case 90: return 1;
        case 180: return 2;
        case 270: return 3;
        default: return 0;
    }
}

// The JPEG of page `index` as rendered for the viewer, turned.
Result<std::vector<std::uint8_t>> page_jpeg(const PdfEngine& engine, const PdfEngineDocument& source, int index,
                                           std::uint16_t rotation, std::vector<std::uint8_t>& pixels) {
    using Jpeg = Result<std::vector<std::uint8_t>>;
    auto rendered = render_pdf_page(engine, source, index, PDF_MAX_BITMAP_BYTES, PDF_PAGE_SECONDS, pixels);
    if (!rendered) return Jpeg::failure(rendered.error());
    // A render can succeed without an image when it was stopped at its time or memory bound; here
    // that is a failure as well, naming the page counted from 1.
    if (!rendered.value().image) return Jpeg::failure(std::to_string(index + 1) + PDF_PAGE_NOT_RENDERED);
    const PixelImage turned = quarter_turn(std::move(*rendered.value().image), rotation);
    // JPEG has no alpha channel, so the premultiplied pixels become plain RGB first. Width and
    // height come from the turned image, as a turn by 90 or 270 swaps them.
    const std::vector<std::uint8_t> rgb = straight_rgb(turned);
    return encode_jpeg_rgb(rgb.data(), turned.width, turned.height, PDF_JPEG_QUALITY);
}

// Appends a page of `size` points covered by `jpeg` to `target`.
Status append_image_page(const PdfEngine& engine, const PdfEngineDocument& target, std::vector<std::uint8_t> jpeg, FS_SIZEF size) {
    const PdfApi& api = engine.api();
    // The current page count as the index puts the new page at the end, so pages keep the order of
    // the calls.
    PdfPagePtr page = new_pdf_page(engine, target.handle(), api.FPDF_GetPageCount(target.handle()), size.width, size.height);
    if (!page) return Status::failure(PDF_PAGE_CREATE_FAILED + engine.last_error());
    FPDF_PAGEOBJECT image = api.FPDFPageObj_NewImageObj(target.handle());
    if (image == nullptr) return Status::failure(PDF_IMAGE_EMBED_FAILED + engine.last_error());
    // The reader and the JPEG live only until this function returns. That is enough because the
    // Inline loader copies the content during the call; the variant that reads lazily would be
    // left with dangling pointers.
    MemoryReader reader{&jpeg};
    FPDF_FILEACCESS access{static_cast<unsigned long>(jpeg.size()), &MemoryReader::read_block, &reader};
    if (!api.FPDFImageObj_LoadJpegFileInline(nullptr, 0, image, &access)) {
        // The error text is fetched before the cleanup call can replace it. The image has no page
        // yet, so it must be destroyed here.
        const std::string error = engine.last_error();
        api.FPDFPageObj_Destroy(image);
        return Status::failure(PDF_IMAGE_EMBED_FAILED + error);
    }
    // An image object covers the unit square, so the matrix scales it to the page: at 595 x 842
    // points it is stretched by those factors and stays at the lower left corner.
    api.FPDFPageObj_Transform(image, size.width, 0, 0, size.height, 0, 0);
    api.FPDFPage_InsertObject(page.get(), image);  // the page owns the object from here
    // An inserted object reaches the page's content stream only through this call; without it the
    // saved page would lack the image.
    if (!api.FPDFPage_GenerateContent(page.get())) return Status::failure(PDF_PAGE_ADD_FAILED + engine.last_error());
    return success();
}

}  // namespace

Status save_pdf_to(const PdfEngine& engine, FPDF_DOCUMENT document, const SaveSink& sink) {
    SinkWriter writer{FPDF_FILEWRITE{1, &SinkWriter::write_block}, &sink, false};
    const bool saved = engine.api().FPDF_SaveAsCopy(document, &writer.record, 0) != 0;
    // Checked before `saved`, since the refused block makes the save fail too and the engine's
    // text would hide the real cause.
    if (writer.out_of_memory) return Status::failure(platform::out_of_memory_text());
    if (!saved) return Status::failure(engine.last_error());
    return success();
}

Result<std::vector<std::uint8_t>> save_pdf_bytes(const PdfEngine& engine, FPDF_DOCUMENT document) {
    using Saved = Result<std::vector<std::uint8_t>>;
    std::vector<std::uint8_t> bytes;
    // Growing the buffer may throw std::bad_alloc; write_block() catches it, and it comes back as
    // a failed status.
    const SaveSink append = [&](std::span<const std::uint8_t> block) { bytes.insert(bytes.end(), block.begin(), block.end()); };
    if (Status saved = save_pdf_to(engine, document, append); !saved) return Saved::failure(saved.error());
    return bytes;
}

Status compress_pdf_pages(const PdfEngine& engine, const PdfEngineDocument& source, std::uint16_t rotation, std::size_t pages,
                          const PageProgress& progress, const SaveSink& sink) {
    const std::unique_ptr<PdfEngineDocument> target = PdfEngineDocument::create(engine);
    if (!target) return Status::failure(PDF_CREATE_FAILED + engine.last_error());
    std::vector<std::uint8_t> pixels;
    for (std::size_t page = 0; page < pages; ++page) {
        // Reported before the work, so three pages give 0, 1 and 2 of 3, and never 3 of 3.
        progress(page, pages);
        const int index = static_cast<int>(page);
        FS_SIZEF size{};
        if (!engine.api().FPDF_GetPageSizeByIndexF(source.handle(), index, &size))
            return Status::failure(PDF_RENDER_FAILED + page_load_failure(engine));
        // The new page takes the turned shape, or the picture would be stretched: 595 x 842 turned
        // by 90 becomes 842 x 595, while 180 keeps the size.
        if (rotation == 90 || rotation == 270) std::swap(size.width, size.height);
        auto jpeg = page_jpeg(engine, source, index, rotation, pixels);
        if (!jpeg) return Status::failure(jpeg.error());
        if (Status added = append_image_page(engine, *target, std::move(jpeg.value()), size); !added)
            return Status::failure(added.error());
    }
    if (Status saved = save_pdf_to(engine, target->handle(), sink); !saved) return Status::failure(PDF_SAVE_FAILED + saved.error());
    return success();
}

Result<std::vector<std::uint8_t>> single_page_pdf(const PdfEngine& engine, const PdfEngineDocument& source, int index,
                                                  std::uint16_t rotation) {
    using Single = Result<std::vector<std::uint8_t>>;
    const PdfApi& api = engine.api();
    const std::string number = std::to_string(index + 1);
    const std::unique_ptr<PdfEngineDocument> single = PdfEngineDocument::create(engine);
    if (!single) return Single::failure(PDF_CREATE_FAILED + engine.last_error());
    // Imports one page at position 0, so it is page 0 of the new document whatever its index in
    // the source.
    if (!api.FPDF_ImportPagesByIndex(single->handle(), source.handle(), &index, 1, 0))
        return Single::failure(number + PDF_PAGE_COPY_FAILED + engine.last_error());
    // With no turn asked for, the imported page keeps the rotation it came with.
    if (rotation != 0) {
        PdfPagePtr page = load_pdf_page(engine, single->handle(), 0);
        if (!page) return Single::failure(number + PDF_PAGE_GET_FAILED + engine.last_error());
        const int turns = api.FPDFPage_GetRotation(page.get());
        if (turns < 0 || turns > 3) return Single::failure(engine.last_error());
        // Setting a rotation replaces the old one, so the page's own turn is added in first: 3
        // turns and 90 degrees make 360, which wraps to 0. The change is made on the copy and
        // leaves the source as it was.
        api.FPDFPage_SetRotation(page.get(), quarter_turns((static_cast<unsigned>(turns) * 90u + rotation) % 360u));
    }
    auto saved = save_pdf_bytes(engine, single->handle());
    if (!saved) return Single::failure(number + PDF_PAGE_SAVE_FAILED + saved.error());
    return saved;
}

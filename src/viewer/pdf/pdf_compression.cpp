#include "viewer/pdf/pdf_compression.h"

#include <cstring>

#include "codec/jpeg_encoder.h"
#include "codec/premultiply.h"
#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/compression_output.h"
#include "viewer/pdf/page_store.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"

namespace {

// The engine pulls the JPEG through this, block by block, straight from our buffer.
struct MemoryReader {
    const std::vector<std::uint8_t>* bytes;

    static int read_block(void* self, unsigned long position, unsigned char* buffer, unsigned long size) {
        const auto& data = *static_cast<MemoryReader*>(self)->bytes;
        if (position > data.size() || size > data.size() - position) return 0;
        std::memcpy(buffer, data.data() + position, size);
        return 1;
    }
};

// Appends page `index` of `document` to `target` as one JPEG covering a page of `size`.
// The error is the whole failure text.
Status append_image_page(const PdfEngine& engine, const PdfEngineDocument& target, const PdfDoc& document, std::size_t index) {
    const PdfApi& api = engine.api();
    std::vector<std::uint8_t> jpeg;
    {
        auto unpacked = unpack_page(document.pages[index]);
        if (!unpacked) return Status::failure(unpacked.error());
        const PixelImage turned = quarter_turn(std::move(unpacked.value()), document.rotation);
        const std::vector<std::uint8_t> rgb = straight_rgb(turned);
        auto encoded = encode_jpeg_rgb(rgb.data(), turned.width, turned.height, PDF_JPEG_QUALITY);
        if (!encoded) return Status::failure(encoded.error());
        jpeg = std::move(encoded.value());
    }

    PageSize size = document.page_sizes[index];
    if (turn_swaps_sides(document.rotation)) std::swap(size.width, size.height);
    PdfPagePtr page = new_pdf_page(engine, target.handle(), api.FPDF_GetPageCount(target.handle()), size.width, size.height);
    if (!page) return Status::failure(PDF_PAGE_CREATE_FAILED + engine.last_error());

    FPDF_PAGEOBJECT image = api.FPDFPageObj_NewImageObj(target.handle());
    if (image == nullptr) return Status::failure(PDF_IMAGE_EMBED_FAILED + engine.last_error());
    MemoryReader reader{&jpeg};
    FPDF_FILEACCESS access{static_cast<unsigned long>(jpeg.size()), &MemoryReader::read_block, &reader};
    if (!api.FPDFImageObj_LoadJpegFileInline(nullptr, 0, image, &access)) {
        const std::string error = engine.last_error();
        api.FPDFPageObj_Destroy(image);
        return Status::failure(PDF_IMAGE_EMBED_FAILED + error);
    }
    jpeg = std::vector<std::uint8_t>();  // the engine holds its own copy now
    api.FPDFPageObj_Transform(image, size.width, 0, 0, size.height, 0, 0);
    api.FPDFPage_InsertObject(page.get(), image);  // the page owns the object from here
    if (!api.FPDFPage_GenerateContent(page.get())) return Status::failure(PDF_PAGE_ADD_FAILED + engine.last_error());
    return success();
}

}  // namespace

ToolOutcome compress_pdf(const PdfDoc& document) {
    // Judged against the source as it is on disk now; the size recorded at load may be stale.
    const std::uint64_t source_size = platform::file_size(document.path).value_or(0);
    // The output is made of the rendered pages: a page shown as a placeholder would be lost.
    for (std::size_t index = 0; index < document.pages.size(); ++index) {
        if (!document.pages[index].placeholder.empty())
            return tool_failure(std::to_string(index + 1) + PDF_PAGE_NOT_RENDERED);
    }
    auto bound = bind_pdf_engine();
    if (!bound) return tool_failure(bound.error());
    const PdfEngine& engine = *bound.value();

    const std::unique_ptr<PdfEngineDocument> target = PdfEngineDocument::create(engine);
    if (!target) return tool_failure(PDF_CREATE_FAILED + engine.last_error());

    for (std::size_t index = 0; index < document.pages.size(); ++index) {
        if (Status added = append_image_page(engine, *target, document, index); !added)
            return tool_failure(added.error());
    }

    auto output = PendingOutput::create(compressed_output_path(document.path, "pdf"));
    if (!output) return tool_failure(PDF_SAVE_FAILED + output.error());
    if (Status saved = save_pdf_copy(engine, target->handle(), output.value().file()); !saved)
        return tool_failure(PDF_SAVE_FAILED + saved.error());
    return finish_compression(output.value(), source_size);
}

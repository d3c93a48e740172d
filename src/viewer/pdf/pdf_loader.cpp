#include "viewer/pdf/pdf_loader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/platform.h"
#include "viewer/pdf/page_store.h"
#include "viewer/pdf/pdf_document.h"
#include "viewer/pdf/pdf_engine.h"

namespace {

// The engine takes page indices as int but we count pages in 16 bits.
constexpr int MAX_PAGES = 65535;

std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);  // halves away from zero
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::uint64_t bitmap_bytes(RenderSize size) {
    return static_cast<std::uint64_t>(std::max(size.width, 0)) * static_cast<std::uint64_t>(std::max(size.height, 0)) * 4;
}

std::string render_failure(const std::string& description) { return "PDF レンダリング失敗: " + description; }

// Renders one loaded page on white into `pixels` (reused from page to page: fresh 11 MB
// buffers cost more in page faults than rendering a text page) and returns it as a page image,
// R, G, B, A thanks to FPDF_REVERSE_BYTE_ORDER. The error is the whole message.
Result<PixelImage> render_page(const PdfEngine& engine, const PdfDocument& document, FPDF_PAGE page, RenderSize size,
                               std::vector<std::uint8_t>& pixels) {
    const PdfApi& api = engine.api();
    const std::uint64_t bytes = bitmap_bytes(size);
    if (size.width <= 0 || size.height <= 0 || bytes > PDF_MAX_BITMAP_BYTES) {
        return Result<PixelImage>::failure(render_failure(std::to_string(size.width) + " x " +
                                                          std::to_string(size.height) + " ピクセルのページは描画できません"));
    }
    pixels.resize(static_cast<std::size_t>(bytes));
    const int stride = size.width * 4;
    {
        PdfBitmapPtr bitmap(api.FPDFBitmap_CreateEx(size.width, size.height, FPDFBITMAP_BGRA, pixels.data(), stride),
                            PdfBitmapDestroyer{api.FPDFBitmap_Destroy});
        if (!bitmap) return Result<PixelImage>::failure(render_failure(engine.last_error()));
        api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, size.width, size.height, 0xFFFFFFFF);
        constexpr int FLAGS = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;
        api.FPDF_RenderPageBitmap(bitmap.get(), page, 0, 0, size.width, size.height, 0, FLAGS);
        if (document.form() != nullptr)
            api.FPDF_FFLDraw(document.form(), bitmap.get(), page, 0, 0, size.width, size.height, 0, FLAGS);
    }
    return PixelImage::from_straight_rgba(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height),
                                          std::move(pixels));
}

// FPDF_LoadPage sets no error code of its own, so what the engine last reported is usually
// the successful open; a page it refuses is then a page error.
std::string page_load_failure(const PdfEngine& engine) {
    const int code = engine.last_error_code();
    return pdf_error_description(code == FPDF_ERR_UNKNOWN ? FPDF_ERR_PAGE : code);
}

// What the user reads about a document cut short at zero-based page `failed_index`.
std::string page_load_notice(int failed_index, int page_count, const std::string& reason) {
    const std::string kept = failed_index == 1 ? "1ページ目のみ" : "1〜" + std::to_string(failed_index) + "ページ";
    return std::to_string(failed_index + 1) + "ページ目を読み込めませんでした: " + reason + "（全" +
           std::to_string(page_count) + "ページ中 " + kept + "を表示）";
}

}  // namespace

RenderSize pdf_render_size(float width, float height) {
    const double scale = static_cast<double>(PDF_RENDER_WIDTH) / static_cast<double>(width);
    return RenderSize{saturate(static_cast<double>(width) * scale), saturate(scale * static_cast<double>(height))};
}

RenderSize pdf_fitted_render_size(float width, float height, std::uint64_t max_bytes) {
    const RenderSize full = pdf_render_size(width, height);
    if (full.width <= 0 || full.height <= 0 || bitmap_bytes(full) <= max_bytes) return full;
    // Fewer pixels across, rounded as at full width.
    const auto size_at = [&](std::int32_t pixel_width) {
        const double scale = static_cast<double>(pixel_width) / static_cast<double>(width);
        return RenderSize{pixel_width, saturate(scale * static_cast<double>(height))};
    };
    const double aspect = static_cast<double>(height) / static_cast<double>(width);
    const double estimate = std::floor(std::sqrt(static_cast<double>(max_bytes) / 4.0 / aspect));
    auto pixel_width = static_cast<std::int32_t>(std::min(estimate, static_cast<double>(full.width)));
    while (pixel_width > 0 && bitmap_bytes(size_at(pixel_width)) > max_bytes) --pixel_width;
    while (pixel_width + 1 < full.width && bitmap_bytes(size_at(pixel_width + 1)) <= max_bytes) ++pixel_width;
    // Not even one pixel across fits: the full size is left to fail with its own numbers.
    return pixel_width > 0 ? size_at(pixel_width) : full;
}

Document load_pdf_document(const std::filesystem::path& path) {
    PdfDoc pdf;
    pdf.path = path;
    pdf.file_size = platform::file_size(path).value_or(0);

    auto bound = bind_pdf_engine();
    if (!bound) return error_document(bound.error());
    // Declared after the engine, so pages and the document close before it is released.
    const PdfEngine& engine = *bound.value();

    if (!platform::native_to_utf8(path.native())) return error_document("パスに無効な文字が含まれています");

    PdfOpenResult opened = PdfDocument::open(engine, path);
    if (!opened.document) {
        if (opened.engine_error == FPDF_ERR_PASSWORD) return error_document(PDF_PASSWORD_MESSAGE);
        return error_document("PDF 読み込み失敗: " + opened.error);
    }
    const PdfDocument& document = *opened.document;

    PagePacker packer;
    std::vector<std::uint8_t> pixels;
    const int page_count = std::min(engine.api().FPDF_GetPageCount(document.handle()), MAX_PAGES);
    for (int index = 0; index < page_count; ++index) {
        PdfPagePtr page = load_pdf_page(engine, document.handle(), index);
        if (!page) {
            // The document ends here, as the page indices the tools use must match the
            // file's; the pages before stay and the user is told why the rest is missing.
            pdf.load_notice = page_load_notice(index, page_count, page_load_failure(engine));
            break;
        }
        const PageSize size{engine.api().FPDF_GetPageWidthF(page.get()), engine.api().FPDF_GetPageHeightF(page.get())};
        pdf.page_sizes.push_back(size);

        auto image = render_page(engine, document, page.get(), pdf_fitted_render_size(size.width, size.height), pixels);
        if (!image) return error_document(image.error());
        auto packed = packer.pack(image.value());
        pixels = std::move(image.value().pixels);
        if (!packed) return error_document(render_failure(packed.error()));
        pdf.pages.push_back(std::move(packed.value()));
    }
    opened.document.reset();

    if (pdf.pages.empty()) return error_document("PDF にページがありません");
    pdf.page_sizes.resize(pdf.pages.size());
    pdf.page_textures.resize(pdf.pages.size());
    return pdf;
}

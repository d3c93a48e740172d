#include "viewer/pdf/page_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "codec/premultiply.h"
#include "core/texts.h"

namespace {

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

std::string render_failure(const std::string& description) { return PDF_RENDER_FAILED + description; }

constexpr int RENDER_FLAGS = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;

// Tells the engine to pause once the page has had its time; the render then stops.
class PagePause {
public:
    explicit PagePause(double seconds)
        : deadline_(std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}
    PagePause(const PagePause&) = delete;
    PagePause& operator=(const PagePause&) = delete;

    IFSDK_PAUSE* record() { return &record_; }
    bool stopped() const { return stopped_; }

private:
    // Called from inside the engine, so nothing may be thrown through it.
    static FPDF_BOOL need_to_pause(IFSDK_PAUSE* self) noexcept {
        auto& pause = *static_cast<PagePause*>(self->user);
        if (std::chrono::steady_clock::now() >= pause.deadline_) pause.stopped_ = true;
        return pause.stopped_ ? 1 : 0;
    }

    std::chrono::steady_clock::time_point deadline_;
    bool stopped_ = false;
    IFSDK_PAUSE record_{1, &PagePause::need_to_pause, this};
};

// Renders a loaded page into `pixels` as R, G, B, A (thanks to FPDF_REVERSE_BYTE_ORDER),
// progressively so that the pause is asked between the engine's steps; none when it stopped.
Result<std::optional<PixelImage>> render_loaded_page(const PdfEngine& engine, const PdfEngineDocument& document, FPDF_PAGE page,
                                                     RenderSize size, std::vector<std::uint8_t>& pixels, PagePause& pause) {
    using Rendered = Result<std::optional<PixelImage>>;
    const PdfApi& api = engine.api();
    pixels.resize(static_cast<std::size_t>(bitmap_bytes(size)));
    const int stride = size.width * 4;
    {
        PdfBitmapPtr bitmap(api.FPDFBitmap_CreateEx(size.width, size.height, FPDFBITMAP_BGRA, pixels.data(), stride),
                            PdfBitmapDestroyer{api.FPDFBitmap_Destroy});
        if (!bitmap) return Rendered::failure(render_failure(engine.last_error()));
        api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, size.width, size.height, 0xFFFFFFFF);
        int status = api.FPDF_RenderPageBitmap_Start(bitmap.get(), page, 0, 0, size.width, size.height, 0, RENDER_FLAGS,
                                                     pause.record());
        while (status == FPDF_RENDER_TOBECONTINUED && !pause.stopped()) status = api.FPDF_RenderPage_Continue(page, pause.record());
        api.FPDF_RenderPage_Close(page);
        if (pause.stopped()) return std::optional<PixelImage>();
        if (document.form() != nullptr)
            api.FPDF_FFLDraw(document.form(), bitmap.get(), page, 0, 0, size.width, size.height, 0, RENDER_FLAGS);
    }
    // Straight from the engine, with an alpha channel: premultiplied as a picture with alpha is.
    PixelImage rendered{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), std::move(pixels), false,
                        true};
    return std::optional<PixelImage>(premultiply(std::move(rendered)));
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

// FPDF_LoadPage sets no error code of its own, so what the engine last reported is usually
// the successful open; a page it refuses is then a page error.
std::string page_load_failure(const PdfEngine& engine) {
    const int code = engine.last_error_code();
    return pdf_error_description(code == FPDF_ERR_UNKNOWN ? FPDF_ERR_PAGE : code);
}

Result<RenderedPage> render_pdf_page(const PdfEngine& engine, const PdfEngineDocument& document, int index,
                                     std::uint64_t max_bytes, double seconds, std::vector<std::uint8_t>& pixels) {
    using Rendered = Result<RenderedPage>;
    PagePause pause(seconds);
    PdfPagePtr page = load_pdf_page(engine, document.handle(), index);
    if (!page) return Rendered::failure(render_failure(page_load_failure(engine)));
    const float width = engine.api().FPDF_GetPageWidthF(page.get());
    const float height = engine.api().FPDF_GetPageHeightF(page.get());
    RenderedPage rendered;
    rendered.size = pdf_fitted_render_size(width, height, max_bytes);
    const std::uint64_t bytes = bitmap_bytes(rendered.size);
    if (rendered.size.width <= 0 || rendered.size.height <= 0 || bytes > max_bytes) {
        return Rendered::failure(render_failure(std::to_string(rendered.size.width) + PDF_PAGE_SIZE_TIMES +
                                                std::to_string(rendered.size.height) + PDF_PAGE_TOO_LARGE));
    }
    try {
        auto image = render_loaded_page(engine, document, page.get(), rendered.size, pixels, pause);
        if (!image) return Rendered::failure(image.error());
        if (image.value()) {
            rendered.image = std::move(*image.value());
        } else {
            rendered.stop = PageStop::Time;
        }
    } catch (const std::bad_alloc&) {
        pixels = std::vector<std::uint8_t>();  // whatever it held goes back too
        rendered.stop = PageStop::Memory;
    }
    return rendered;
}

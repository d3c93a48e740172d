#include "viewer/pdf/pdf_loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "codec/premultiply.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/page_store.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"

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

using StopRule = std::function<PdfStop(std::size_t, bool)>;

// The rule when the caller gives none: the steady clock against the page's and the load's
// time.
class ClockBudget {
public:
    PdfStop operator()(std::size_t, bool starting) {
        const auto now = std::chrono::steady_clock::now();
        if (starting) page_start_ = now;
        if (seconds(now - load_start_) >= PDF_LOAD_SECONDS) return PdfStop::Load;
        if (!starting && seconds(now - page_start_) >= PDF_PAGE_SECONDS) return PdfStop::Page;
        return PdfStop::None;
    }

private:
    static double seconds(std::chrono::steady_clock::duration span) { return std::chrono::duration<double>(span).count(); }
    std::chrono::steady_clock::time_point load_start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point page_start_ = load_start_;
};

// Hands the engine's offers to pause page `index` to the stop rule and keeps its verdict.
class PagePause {
public:
    PagePause(const StopRule& stop, std::size_t index) : stop_(stop), index_(index) {}
    PagePause(const PagePause&) = delete;
    PagePause& operator=(const PagePause&) = delete;

    IFSDK_PAUSE* record() { return &record_; }
    PdfStop verdict() const { return verdict_; }

private:
    // Called from inside the engine, so nothing may be thrown through it.
    static FPDF_BOOL need_to_pause(IFSDK_PAUSE* self) noexcept {
        auto& pause = *static_cast<PagePause*>(self->user);
        try {
            pause.verdict_ = pause.stop_(pause.index_, false);
        } catch (...) {
            pause.verdict_ = PdfStop::Page;
        }
        return pause.verdict_ != PdfStop::None ? 1 : 0;
    }

    const StopRule& stop_;
    std::size_t index_;
    PdfStop verdict_ = PdfStop::None;
    IFSDK_PAUSE record_{1, &PagePause::need_to_pause, this};
};

// Renders one loaded page on white into `pixels` (reused from page to page: fresh 11 MB
// buffers cost more in page faults than rendering a text page) and returns it as a page image,
// R, G, B, A thanks to FPDF_REVERSE_BYTE_ORDER; none when `pause` stopped it. The engine
// renders progressively so that the stop rule is asked between its steps. The error is the
// whole message.
Result<std::optional<PixelImage>> render_page(const PdfEngine& engine, const PdfEngineDocument& document, FPDF_PAGE page,
                                              RenderSize size, std::vector<std::uint8_t>& pixels, PagePause& pause) {
    using Rendered = Result<std::optional<PixelImage>>;
    const PdfApi& api = engine.api();
    const std::uint64_t bytes = bitmap_bytes(size);
    if (size.width <= 0 || size.height <= 0 || bytes > PDF_MAX_BITMAP_BYTES) {
        return Rendered::failure(render_failure(std::to_string(size.width) + PDF_PAGE_SIZE_TIMES + std::to_string(size.height) +
                                                PDF_PAGE_TOO_LARGE));
    }
    pixels.resize(static_cast<std::size_t>(bytes));
    const int stride = size.width * 4;
    {
        PdfBitmapPtr bitmap(api.FPDFBitmap_CreateEx(size.width, size.height, FPDFBITMAP_BGRA, pixels.data(), stride),
                            PdfBitmapDestroyer{api.FPDFBitmap_Destroy});
        if (!bitmap) return Rendered::failure(render_failure(engine.last_error()));
        api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, size.width, size.height, 0xFFFFFFFF);
        int status = api.FPDF_RenderPageBitmap_Start(bitmap.get(), page, 0, 0, size.width, size.height, 0,
                                                     RENDER_FLAGS, pause.record());
        while (status == FPDF_RENDER_TOBECONTINUED && pause.verdict() == PdfStop::None)
            status = api.FPDF_RenderPage_Continue(page, pause.record());
        api.FPDF_RenderPage_Close(page);
        if (pause.verdict() != PdfStop::None) return std::optional<PixelImage>();
        if (document.form() != nullptr)
            api.FPDF_FFLDraw(document.form(), bitmap.get(), page, 0, 0, size.width, size.height, 0, RENDER_FLAGS);
    }
    // Straight from the engine, with an alpha channel: premultiplied as a picture with alpha is.
    PixelImage rendered{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), std::move(pixels),
                        false, true};
    return std::optional<PixelImage>(premultiply(std::move(rendered)));
}

// FPDF_LoadPage sets no error code of its own, so what the engine last reported is usually
// the successful open; a page it refuses is then a page error.
std::string page_load_failure(const PdfEngine& engine) {
    const int code = engine.last_error_code();
    return pdf_error_description(code == FPDF_ERR_UNKNOWN ? FPDF_ERR_PAGE : code);
}

// What the user reads about a document cut short at zero-based page `failed_index`.
std::string page_load_notice(int failed_index, int page_count, const std::string& reason) {
    const std::string kept = failed_index == 1 ? PDF_CUT_SHORT_FIRST_ONLY
                                               : PDF_CUT_SHORT_FIRST_TO + std::to_string(failed_index) + PDF_CUT_SHORT_PAGES;
    return std::to_string(failed_index + 1) + PDF_CUT_SHORT + reason + PDF_CUT_SHORT_TOTAL + std::to_string(page_count) +
           PDF_PAGES_OF + kept + PDF_CUT_SHORT_END;
}

std::string placeholder_notice(std::size_t placeholders, std::size_t page_count) {
    return PDF_PLACEHOLDERS_TOTAL + std::to_string(page_count) + PDF_PAGES_OF + std::to_string(placeholders) +
           PDF_PLACEHOLDERS;
}

std::string page_limit_notice(std::size_t shown, std::size_t page_count) {
    return PDF_PAGE_LIMIT + std::to_string(page_count) + PDF_PAGE_LIMIT_PAGES_OF + std::to_string(shown) + PDF_PAGE_LIMIT_END;
}

void add_notice(std::string& notice, const std::string& line) {
    if (!notice.empty()) notice += "\n";
    notice += line;
}

// One page of the document: rendered and packed, or a placeholder that says why.
struct LoadedPage {
    PageSize size;
    PackedPage page;
};

// What one load carries from page to page.
struct PageLoader {
    const PdfEngine& engine;
    const PdfEngineDocument& document;
    const PdfLoadLimits& limits;
    StopRule stop;
    PagePacker packer;
    std::vector<std::uint8_t> pixels;  // reused from page to page
    std::uint64_t kept = 0;            // packed bytes kept so far
    bool out_of_time = false;

    // Page `index`; none when the engine cannot load it. The error is the document's.
    Result<std::optional<LoadedPage>> load(int index);

private:
    Result<std::optional<LoadedPage>> unrendered(int index) const;
    Result<std::optional<LoadedPage>> rendered(FPDF_PAGE page, std::size_t index, PageSize size);
};

LoadedPage placeholder(PageSize size, const char* reason) {
    const RenderSize render = pdf_fitted_render_size(size.width, size.height);
    PackedPage page;
    page.width = static_cast<std::uint32_t>(std::max(render.width, 0));
    page.height = static_cast<std::uint32_t>(std::max(render.height, 0));
    page.placeholder = reason;
    return LoadedPage{size, std::move(page)};
}

Result<std::optional<LoadedPage>> PageLoader::load(int index) {
    const auto position = static_cast<std::size_t>(index);
    if (!out_of_time && stop(position, true) == PdfStop::Load) out_of_time = true;
    if (out_of_time) return unrendered(index);
    PdfPagePtr page = load_pdf_page(engine, document.handle(), index);
    if (!page) return std::optional<LoadedPage>();
    const PageSize size{engine.api().FPDF_GetPageWidthF(page.get()), engine.api().FPDF_GetPageHeightF(page.get())};
    try {
        return rendered(page.get(), position, size);
    } catch (const std::bad_alloc&) {
        pixels = std::vector<std::uint8_t>();  // whatever it held goes back too
        return std::optional<LoadedPage>(placeholder(size, PDF_MEMORY_TEXT));
    }
}

// A page after the load ran out of time: only its size is read, which parses nothing.
Result<std::optional<LoadedPage>> PageLoader::unrendered(int index) const {
    FS_SIZEF size{};
    if (!engine.api().FPDF_GetPageSizeByIndexF(document.handle(), index, &size)) return std::optional<LoadedPage>();
    return std::optional<LoadedPage>(placeholder(PageSize{size.width, size.height}, PDF_LOAD_TIME_TEXT));
}

Result<std::optional<LoadedPage>> PageLoader::rendered(FPDF_PAGE page, std::size_t index, PageSize size) {
    using Loaded = Result<std::optional<LoadedPage>>;
    PagePause pause(stop, index);
    auto image = render_page(engine, document, page, pdf_fitted_render_size(size.width, size.height), pixels, pause);
    if (!image) return Loaded::failure(image.error());
    if (!image.value()) {
        if (pause.verdict() == PdfStop::Load) out_of_time = true;
        return std::optional<LoadedPage>(
            placeholder(size, pause.verdict() == PdfStop::Load ? PDF_LOAD_TIME_TEXT : PDF_PAGE_TIME_TEXT));
    }
    auto packed = packer.pack(*image.value(), limits.kept_bytes - std::min(kept, limits.kept_bytes));
    pixels = std::move(image.value()->pixels);
    if (!packed) return Loaded::failure(render_failure(packed.error()));
    if (!packed.value()) return std::optional<LoadedPage>(placeholder(size, PDF_MEMORY_TEXT));
    kept += packed.value()->data.size();
    return std::optional<LoadedPage>(LoadedPage{size, std::move(*packed.value())});
}

Result<PdfDoc> load_pdf(const std::filesystem::path& path, const PdfLoadLimits& limits) {
    PdfDoc pdf;
    pdf.path = path;
    pdf.file_size = platform::file_size(path).value_or(0);

    auto bound = bind_pdf_engine();
    if (!bound) return Result<PdfDoc>::failure(bound.error());
    // Declared after the engine, so pages and the document close before it is released.
    const PdfEngine& engine = *bound.value();

    if (!platform::native_to_utf8(path.native())) return Result<PdfDoc>::failure(INVALID_PATH_CHARACTERS);

    PdfOpenResult opened = PdfEngineDocument::open(engine, path);
    if (!opened.document) {
        if (opened.engine_error == FPDF_ERR_PASSWORD) return Result<PdfDoc>::failure(PDF_PASSWORD_MESSAGE);
        return Result<PdfDoc>::failure(PDF_LOAD_FAILED + opened.error);
    }

    PageLoader loader{engine, *opened.document, limits, limits.stop ? limits.stop : StopRule(ClockBudget{}), {}, {}};
    const auto file_pages = static_cast<std::size_t>(std::max(engine.api().FPDF_GetPageCount(opened.document->handle()), 0));
    const std::size_t page_count = std::min(file_pages, limits.max_pages);
    std::size_t placeholders = 0;
    for (std::size_t index = 0; index < page_count; ++index) {
        auto next = loader.load(static_cast<int>(index));
        if (!next) return Result<PdfDoc>::failure(next.error());
        if (!next.value()) {
            // The document ends here, as the page indices the tools use must match the
            // file's; the pages before stay and the user is told why the rest is missing.
            add_notice(pdf.load_notice, page_load_notice(static_cast<int>(index), static_cast<int>(file_pages),
                                                         page_load_failure(engine)));
            break;
        }
        if (!next.value()->page.placeholder.empty()) ++placeholders;
        pdf.page_sizes.push_back(next.value()->size);
        pdf.pages.push_back(std::move(next.value()->page));
    }
    opened.document.reset();

    if (pdf.pages.empty()) return Result<PdfDoc>::failure(PDF_NO_PAGES);
    if (page_count < file_pages && pdf.pages.size() == page_count)
        add_notice(pdf.load_notice, page_limit_notice(page_count, file_pages));
    if (placeholders > 0) add_notice(pdf.load_notice, placeholder_notice(placeholders, file_pages));
    pdf.page_textures.resize(pdf.pages.size());
    return pdf;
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

Result<PdfDoc> load_pdf_document(const std::filesystem::path& path, const PdfLoadLimits& limits) {
    // Running out of memory anywhere in a load gives the Error document, never an abort.
    try {
        return load_pdf(path, limits);
    } catch (const std::bad_alloc&) {
        return Result<PdfDoc>::failure(PDF_LOAD_FAILED + platform::out_of_memory_text());
    }
}

#pragma once
// Rendering one page of an open document, inside the engine process: at the fixed width the
// viewer shows and the tools write, within a time bound.

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/pixel_image.h"
#include "core/result.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"

// Width in pixels of every rendered page, whatever the page's size, unless its bitmap would
// then exceed the bound it is rendered under.
inline constexpr int PDF_RENDER_WIDTH = 1400;

// Largest page bitmap the tools ask the engine for: 1 GiB, a page some 137 times taller than
// wide at full width. Beyond it a hostile page size would only exhaust memory.
inline constexpr std::uint64_t PDF_MAX_BITMAP_BYTES = std::uint64_t{1} << 30;

// Largest page the viewer is handed to show: a taller page is shown narrower.
inline constexpr std::uint64_t PDF_SHOWN_PAGE_BYTES = std::uint64_t{256} << 20;

// Most pages one document shows; the notice says how many more the file has.
inline constexpr std::size_t PDF_MAX_PAGES = 65535;

// Time one page may take to render: a small file that draws millions of lines must not hold
// the engine. A page over it becomes a placeholder that says why.
inline constexpr double PDF_PAGE_SECONDS = 2.0;

// Pixel size of a page of `width` x `height` points rendered PDF_RENDER_WIDTH wide: each side
// rounded half away from zero, saturated to 32-bit, not-a-number as 0.
struct RenderSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
RenderSize pdf_render_size(float width, float height);

// The size a page is rendered at: pdf_render_size, or for a page whose bitmap would then
// exceed `max_bytes`, the widest size of the same shape (rounded the same way) that fits. A
// page that fits not even one pixel across keeps its full size and fails to render.
RenderSize pdf_fitted_render_size(float width, float height, std::uint64_t max_bytes = PDF_MAX_BITMAP_BYTES);

// A rendered page (premultiplied, 4 bytes a pixel), or why it was not rendered and the size
// it would have had.
struct RenderedPage {
    std::optional<PixelImage> image;
    std::optional<PageStop> stop;
    RenderSize size;
};

// Renders page `index` on white, annotations and form fields included, at
// pdf_fitted_render_size(…, max_bytes), giving up after `seconds` (checked whenever the
// engine offers a pause). `pixels` is a buffer reused from page to page (fresh 11 MB buffers
// cost more in page faults than rendering a text page); the image takes it, hand it back. The
// error is the whole message ("PDF レンダリング失敗: …").
Result<RenderedPage> render_pdf_page(const PdfEngine& engine, const PdfEngineDocument& document, int index,
                                     std::uint64_t max_bytes, double seconds, std::vector<std::uint8_t>& pixels);

// The text for a page the engine would not load.
std::string page_load_failure(const PdfEngine& engine);

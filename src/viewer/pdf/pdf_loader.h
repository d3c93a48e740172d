#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/result.h"
#include "viewer/pdf/pdf_doc.h"

// Width in pixels of every rendered page, whatever the page's size, unless its bitmap would
// then exceed PDF_MAX_BITMAP_BYTES.
inline constexpr int PDF_RENDER_WIDTH = 1400;

// Largest page bitmap we ask the engine for: 1 GiB, a page some 137 times taller than wide at
// full width. Beyond it a hostile page size would only exhaust memory.
inline constexpr std::uint64_t PDF_MAX_BITMAP_BYTES = std::uint64_t{1} << 30;

// Most packed page bytes one document keeps, so that with the largest page bitmap and the
// engine's own memory a load stays within about 2 GiB. Pages beyond it become placeholders.
inline constexpr std::uint64_t PDF_MAX_KEPT_BYTES = std::uint64_t{768} << 20;

// Most pages one document shows; the notice says how many more the file has.
inline constexpr std::size_t PDF_MAX_PAGES = 65535;

// Time one page may take to render, and the whole load: a small file that draws millions of
// lines must not freeze the window. A page over its time, and every page after the load's,
// becomes a placeholder.
inline constexpr double PDF_PAGE_SECONDS = 2.0;
inline constexpr double PDF_LOAD_SECONDS = 8.0;

enum class PdfStop { None, Page, Load };

// The bounds of one load.
struct PdfLoadLimits {
    std::uint64_t kept_bytes = PDF_MAX_KEPT_BYTES;  // packed page bytes kept in all
    std::size_t max_pages = PDF_MAX_PAGES;
    // Asked before page `index` is started (`starting`) and whenever the engine offers a
    // pause while rendering it: Page stops that page, Load stops it and every later one. Empty
    // means the clock: PDF_PAGE_SECONDS per page, PDF_LOAD_SECONDS in all.
    std::function<PdfStop(std::size_t index, bool starting)> stop;
};

// Opens the PDF, renders every page 1400 pixels wide on white (annotations and form fields
// included; narrower where a page is too tall for the bitmap bound), keeps the pages packed in
// memory and releases the engine again. A document cut short at a page the engine refuses
// keeps the pages before it and says so in its load_notice. A page stopped by `limits`, or
// one that does not fit the memory left, is kept as a placeholder with its reason, and the
// load_notice says how many there are. Running out of memory never ends the program: the
// page becomes a placeholder, or the document an Error.
Result<PdfDoc> load_pdf_document(const std::filesystem::path& path, const PdfLoadLimits& limits = {});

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

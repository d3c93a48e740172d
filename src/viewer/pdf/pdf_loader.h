#pragma once

#include <cstdint>
#include <filesystem>

#include "detect/document.h"

// Width in pixels of every rendered page, whatever the page's size, unless its bitmap would
// then exceed PDF_MAX_BITMAP_BYTES.
inline constexpr int PDF_RENDER_WIDTH = 1400;

// Largest page bitmap we ask the engine for: 1 GiB, a page some 137 times taller than wide at
// full width. Beyond it a hostile page size would only exhaust memory.
inline constexpr std::uint64_t PDF_MAX_BITMAP_BYTES = std::uint64_t{1} << 30;

inline constexpr const char* PDF_PASSWORD_MESSAGE =
    "このPDFはパスワードで保護されています。\nこのビューアはパスワード付きPDFの表示に対応していません。";

// Opens the PDF, renders every page 1400 pixels wide on white (annotations and form fields
// included; narrower where a page is too tall for the bitmap bound), keeps the pages packed in
// memory and releases the engine again. A document cut short at a page the engine refuses
// keeps the pages before it and says so in its load_notice.
Document load_pdf_document(const std::filesystem::path& path);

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

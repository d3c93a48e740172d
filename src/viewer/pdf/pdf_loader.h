#pragma once

#include <cstdint>
#include <filesystem>

#include "detect/document.h"

// Width in pixels of every rendered page, whatever the page's size.
inline constexpr int PDF_RENDER_WIDTH = 1400;

inline constexpr const char* PDF_PASSWORD_MESSAGE =
    "このPDFはパスワードで保護されています。\nこのビューアはパスワード付きPDFの表示に対応していません。";

// Opens the PDF, renders every page 1400 pixels wide on white (annotations and form fields
// included), keeps the pages packed in memory and releases the engine again.
Document load_pdf_document(const std::filesystem::path& path);

// Pixel size of a page of `width` x `height` points rendered PDF_RENDER_WIDTH wide: each side
// rounded half away from zero, saturated to 32-bit, not-a-number as 0.
struct RenderSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
RenderSize pdf_render_size(float width, float height);

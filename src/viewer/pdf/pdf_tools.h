#pragma once
// The PDF file tools: Ctrl+S writes "{stem}_compressed.pdf" of JPEG page images, Ctrl+Shift+S
// writes every page as its own file into "{stem}_pages/".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detect/document.h"
#include "detect/pixel_image.h"
#include "viewer/tool_outcome.h"

inline constexpr int PDF_JPEG_QUALITY = 60;

ToolOutcome compress_pdf(const PdfDoc& document);
ToolOutcome split_pdf(const PdfDoc& document);

// W x H x 3 bytes, R G B per pixel; partly transparent pixels are un-premultiplied in linear light.
std::vector<std::uint8_t> page_image_to_rgb(const PixelImage& image);

// "{stem}_p{number}.pdf", the number zero-padded to the digits of `count`, at least two.
std::string split_page_file_name(std::string_view stem, std::size_t number, std::size_t count);

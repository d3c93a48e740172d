#pragma once
// Ctrl+S on a PDF: "{stem}_compressed.pdf" beside it, each page a JPEG image of its rendering.

#include <cstdint>
#include <vector>

#include "codec/pixel_image.h"
#include "viewer/pdf/pdf_doc.h"
#include "viewer/tool_outcome.h"

inline constexpr int PDF_JPEG_QUALITY = 60;

ToolOutcome compress_pdf(const PdfDoc& document);

// W x H x 3 bytes, R G B per pixel; partly transparent pixels are un-premultiplied in linear light.
std::vector<std::uint8_t> page_image_to_rgb(const PixelImage& image);

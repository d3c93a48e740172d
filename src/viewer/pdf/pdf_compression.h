#pragma once
// Ctrl+S on a PDF: "{stem}_compressed.pdf" beside it, each page a JPEG image of its rendering.

#include "viewer/pdf/pdf_doc.h"
#include "viewer/tool_outcome.h"

inline constexpr int PDF_JPEG_QUALITY = 60;

ToolOutcome compress_pdf(const PdfDoc& document);

#pragma once
// Ctrl+S on a PDF: "{stem}_compressed.pdf" beside it, each page a JPEG image of its rendering
// (made by the engine process, engine_tools.h), kept only when smaller than the source.

#include <memory>

#include "viewer/pdf/pdf_doc.h"
#include "viewer/pdf/pdf_tool_run.h"
#include "viewer/tool_outcome.h"

std::unique_ptr<ToolWork> start_pdf_compression(const PdfDoc& document);

// The whole compression at once.
ToolOutcome compress_pdf(const PdfDoc& document);

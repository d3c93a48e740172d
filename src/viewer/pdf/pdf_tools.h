#pragma once

#include "detect/document.h"
#include "viewer/tool_outcome.h"

ToolOutcome compress_pdf(const PdfDoc& document);
ToolOutcome split_pdf(const PdfDoc& document);

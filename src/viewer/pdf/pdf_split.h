#pragma once
// Ctrl+Shift+S on a PDF: every page as its own file in "{stem}_pages/" beside it (each made
// by the engine process, engine_tools.h).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "viewer/pdf/pdf_doc.h"
#include "viewer/pdf/pdf_tool_run.h"
#include "viewer/tool_outcome.h"

std::unique_ptr<ToolWork> start_pdf_split(const PdfDoc& document);

// The whole split at once.
ToolOutcome split_pdf(const PdfDoc& document);

// "{stem}_p{number}.pdf", the number zero-padded to the digits of `count`, at least two.
std::string split_page_file_name(std::string_view stem, std::size_t number, std::size_t count);

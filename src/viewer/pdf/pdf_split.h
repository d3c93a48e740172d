#pragma once
// Ctrl+Shift+S on a PDF: every page as its own file in "{stem}_pages/" beside it.

#include <cstddef>
#include <string>
#include <string_view>

#include "viewer/pdf/pdf_doc.h"
#include "viewer/tool_outcome.h"

ToolOutcome split_pdf(const PdfDoc& document);

// "{stem}_p{number}.pdf", the number zero-padded to the digits of `count`, at least two.
std::string split_page_file_name(std::string_view stem, std::size_t number, std::size_t count);

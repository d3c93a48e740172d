#pragma once
// The engine's side of a page's text: read through the engine's text entry points.

#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"
#include "viewer/pdf/pdf_page_text.h"

// Page `index`'s text, its line ends as `\n`, NULs dropped, at most PDF_MAX_PAGE_CHARS
// characters. Empty when the library has no text entry points or the page cannot be read:
// the page then simply has no text to find.
PdfPageText read_pdf_page_text(const PdfEngine& engine, const PdfEngineDocument& document, int index);

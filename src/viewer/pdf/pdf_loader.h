#pragma once

#include <filesystem>

#include "core/result.h"
#include "viewer/pdf/page_render.h"
#include "viewer/pdf/pdf_doc.h"

// How long a load waits for the engine to open the document, and then for the first page.
inline constexpr double PDF_OPEN_SECONDS = 20.0;

// Opens the PDF in an engine process of its own (engine_worker.h) and reads its page count and
// sizes; renders the first page before returning, so the document shows it at once, and leaves
// the rest to be rendered when shown. A document cut short at a page the engine refuses keeps
// the pages before it and says so in its load_notice, as does one with more pages than the
// viewer shows. The errors: the engine library missing (its own message), a password, an
// engine or file error ("PDF 読み込み失敗: …"), no pages.
// `max_pages`: the most pages the document shows (tests lower it).
Result<PdfDoc> load_pdf_document(const std::filesystem::path& path, std::size_t max_pages = PDF_MAX_PAGES);

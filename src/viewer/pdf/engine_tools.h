#pragma once
// The PDF tools' work inside the engine process: the new documents are built there and
// handed out as bytes; the viewer writes the files (so a cancelled or crashed engine never
// leaves a file behind).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/result.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"

inline constexpr int PDF_JPEG_QUALITY = 60;

// Called before each page (0-based) with the page count.
using PageProgress = std::function<void(std::size_t page, std::size_t count)>;

// The first `pages` pages of `source`, each replaced by a JPEG (quality PDF_JPEG_QUALITY) of its rendering,
// turned by `rotation` (clockwise degrees, quarter turns). A page that cannot be rendered in
// its time or memory fails the whole copy. The error is the whole failure text.
Result<std::vector<std::uint8_t>> compress_pdf_pages(const PdfEngine& engine, const PdfEngineDocument& source,
                                                     std::uint16_t rotation, std::size_t pages, const PageProgress& progress);

// Page `index` of `source` alone in a new document, turned by `rotation`. The error is the
// whole failure text.
Result<std::vector<std::uint8_t>> single_page_pdf(const PdfEngine& engine, const PdfEngineDocument& source, int index,
                                                  std::uint16_t rotation);

// A document written with FPDF_SaveAsCopy, flags 0. The error is the engine's text.
Result<std::vector<std::uint8_t>> save_pdf_bytes(const PdfEngine& engine, FPDF_DOCUMENT document);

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

// Takes a saved document's bytes block by block, as the engine writes them.
using SaveSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// The first `pages` pages of `source`, each replaced by a JPEG (quality PDF_JPEG_QUALITY) of its rendering,
// turned by `rotation` (clockwise degrees, quarter turns), saved into `sink` as it is written:
// the copy of a long manual comes to hundreds of megabytes and is never whole in memory. Nothing
// goes to `sink` before every page is in; a failure while saving may leave it part of the copy.
// A page that cannot be rendered in its time or memory fails the whole copy. The error is the
// whole failure text.
Status compress_pdf_pages(const PdfEngine& engine, const PdfEngineDocument& source, std::uint16_t rotation, std::size_t pages,
                          const PageProgress& progress, const SaveSink& sink);

// Page `index` of `source` alone in a new document, turned by `rotation`. The error is the
// whole failure text.
Result<std::vector<std::uint8_t>> single_page_pdf(const PdfEngine& engine, const PdfEngineDocument& source, int index,
                                                  std::uint16_t rotation);

// A document written with FPDF_SaveAsCopy, flags 0, into `sink`. The error is the engine's text.
Status save_pdf_to(const PdfEngine& engine, FPDF_DOCUMENT document, const SaveSink& sink);

// The same, as one buffer.
Result<std::vector<std::uint8_t>> save_pdf_bytes(const PdfEngine& engine, FPDF_DOCUMENT document);

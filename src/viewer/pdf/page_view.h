#pragma once

#include <string>

#include "toolkit/frame.h"
#include "viewer/pdf/pdf_doc.h"
#include "viewer/view_area.h"

inline constexpr float PDF_MIN_ZOOM = 0.1f;
inline constexpr float PDF_MAX_ZOOM = 8.0f;

// One page at a time, as wide as the view times the zoom, in a scroll area.
// Draws one frame of the view over `area` and returns its status line text.
std::string show_pdf_view(Frame& frame, PdfDoc& document, const ViewArea& area);

// Uploads the current page once the engine has rendered it, unless it already is
// ("pdf_{index}"; pages larger than the texture limit go up as overlapping tiles
// "pdf_{index}_{row}_{column}"). The view turns it as it draws.
void ensure_page_texture(Frame& frame, PdfDoc& document);

// "{page} / {count}ページ  {zoom}%{  rotation°}  {size}".
std::string pdf_status_text(const PdfDoc& document);

#pragma once

#include "viewer/pdf/pdf_doc.h"

// A reload keeps the page (the last one when the file has fewer pages now), the zoom and the
// turn; the page's scroll offset stays with the view.
void keep_pdf_view(const PdfDoc& old, PdfDoc& reloaded);

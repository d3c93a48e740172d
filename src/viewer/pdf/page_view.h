#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

void show_pdf_view(Frame& frame, PdfDoc& document, bool show_status_line);

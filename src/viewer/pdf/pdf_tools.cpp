/*
 * Answers both PDF tools with a fixed message that they cannot be used yet.
 */
#include "viewer/pdf/pdf_tools.h"

ToolOutcome compress_pdf(const PdfDoc& document) {
    (void)document;
    return ToolOutcome{false, "PDF の圧縮はまだ使えません"};
}

ToolOutcome split_pdf(const PdfDoc& document) {
    (void)document;
    return ToolOutcome{false, "PDF の分割はまだ使えません"};
}

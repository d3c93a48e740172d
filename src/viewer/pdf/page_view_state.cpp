/*
 * Carries the view state over from the old document to the reloaded one.
 */
#include "viewer/pdf/page_view_state.h"

void keep_pdf_view(const PdfDoc& old, PdfDoc& reloaded) {
    reloaded.zoom = old.zoom;
    reloaded.rotation = old.rotation;
    const std::size_t pages = reloaded.page_count();
    // With zero pages, pages - 1 would wrap around; old index 9 with 4 pages becomes 3.
    reloaded.current_page = pages == 0 ? 0 : std::min(old.current_page, pages - 1);
    reloaded.entry = PageEntry::Keep;
}

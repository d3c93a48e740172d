#pragma once
// What the PDF view draws and takes over the page's text: the find bar's matches and the
// selection drawn from the characters' boxes, the current match scrolled into sight, Shift+drag
// selecting, Ctrl+A and Ctrl+C.

#include <cstdint>
#include <utility>

#include <imgui.h>

#include "toolkit/frame.h"
#include "viewer/pdf/pdf_doc.h"
#include "viewer/view_area.h"

// Where the page shown lies on screen: its unturned pixel size, the view's turn and the scale
// from page pixels to screen pixels.
struct PageGeometry {
    ImVec2 origin;
    float scale = 1.0f;
    float width = 0.0f;  // unturned page pixels
    float height = 0.0f;
    std::uint16_t rotation = 0;

    // A point of the page (fractions of it, as the characters' boxes are given) on screen.
    ImVec2 to_screen(float u, float v) const;
    // A screen point as fractions of the page.
    std::pair<float, float> to_page(ImVec2 point) const;
};

// Before the page is drawn: the current match that a step made current goes to the selection
// and its page is shown; the page shown's text is asked for when something needs it.
void follow_current_match(Frame& frame, PdfDoc& document);

// After the page is drawn: highlights and selection, the pending reveal (`visible`: the part
// of the view the page shows in), and the pointer's selecting.
void show_page_text_marks(PdfDoc& document, const PageGeometry& geometry, const ViewArea& visible, bool over_page);

// Ctrl+A selects the page's text, Ctrl+C copies the selection.
void take_copy_keys(Frame& frame, PdfDoc& document);

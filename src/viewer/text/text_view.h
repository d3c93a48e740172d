#pragma once

#include <string>

#include "toolkit/frame.h"
#include "viewer/text/text_doc.h"
#include "viewer/view_area.h"

// Draws one frame of the view over `area` and returns its status line text. Tells the user
// once when the file was cut short or replaced after it was opened.
std::string show_text_view(Frame& frame, TextDoc& document, const ViewArea& area);

// "{lines}行  {points}pt  {size}", and "  読み込み中… {percent}%" while the file is read.
std::string text_status_text(const TextDoc& document);

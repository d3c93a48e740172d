#pragma once

#include <string>

#include "toolkit/frame.h"
#include "viewer/markdown/markdown_doc.h"
#include "viewer/view_area.h"

// Draws one frame of the view over `area` and returns its status line text.
std::string show_markdown_view(Frame& frame, MarkdownDoc& document, const ViewArea& area);

// "{lines}行  {md|raw}  {percent}%  {size}"
std::string markdown_status_text(const MarkdownDoc& document);

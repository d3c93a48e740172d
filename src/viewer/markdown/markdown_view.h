#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

#include <string>

void show_markdown_view(Frame& frame, MarkdownDoc& document, bool show_status_line);

// "{lines}行  {md|raw}  {percent}%  {size}"
std::string markdown_status_text(const MarkdownDoc& document);

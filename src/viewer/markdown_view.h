/*
 * Declares one entry point that takes a frame and a Markdown document, both modifiable.
 */
#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

void show_markdown_view(Frame& frame, MarkdownDoc& document, bool show_status_line);

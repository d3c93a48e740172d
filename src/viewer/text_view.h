/*
 * Draws a loaded text document for one frame, status line optional.
 */
#pragma once

#include "detect/document.h"
#include "toolkit/frame.h"

void show_text_view(Frame& frame, TextDoc& document, bool show_status_line);

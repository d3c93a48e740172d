#pragma once

#include <optional>

#include "document/document.h"
#include "toolkit/frame.h"

// Draws the central area: the welcome text, an error message in red, or the view of the
// document's kind with its status line over it. Call inside the central panel.
void show_document(Frame& frame, std::optional<Document>& document, bool show_status_line);

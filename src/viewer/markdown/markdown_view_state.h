#pragma once

#include "viewer/markdown/markdown_doc.h"

// A reload keeps the presentation (rendered or source), the zoom, and where each presentation
// was scrolled to (the view clamps a position past the new end).
void keep_markdown_view(const MarkdownDoc& old, MarkdownDoc& reloaded);

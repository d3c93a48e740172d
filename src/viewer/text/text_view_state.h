#pragma once

#include "viewer/text/text_doc.h"

// A reload keeps the font size and the scroll position (in rows; the view clamps a position
// past the new end).
void keep_text_view(const TextDoc& old, TextDoc& reloaded);

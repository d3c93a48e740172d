#pragma once

#include "platform/platform.h"
#include "toolkit/font_library.h"

// Registers the base faces (proportional, bold, monospace) and the first readable
// Japanese-capable candidate as "jp", the fallback of every face; the bold face falls back to
// "jp-bold" instead, the candidate family's bold file or, without one, its regular face
// emboldened. Never fails: whatever cannot be read is left out, down to ImGui's built-in font.
void install_fonts(FontLibrary& fonts);
void install_fonts(FontLibrary& fonts, const platform::FontPaths& paths);

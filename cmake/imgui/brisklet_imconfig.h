#pragma once
// Our configuration of Dear ImGui, read by imgui.h through IMGUI_USER_CONFIG.

// 32-bit characters: emoji, CJK Extension B (𠮷) and the other planes above U+FFFF are
// drawn, not turned into U+FFFD.
#define IMGUI_USE_WCHAR32

// FreeType rasterises every font (hinting, CFF outlines of the CJK face); stb_truetype is
// not compiled in.
#define IMGUI_ENABLE_FREETYPE

// Nothing in the program uses them; leaving them out keeps the binary small.
#define IMGUI_DISABLE_DEMO_WINDOWS
#define IMGUI_DISABLE_DEBUG_TOOLS
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS

#pragma once

#include <optional>

#include "codec/pixel_image.h"

// The window icon compiled into the program, as straight RGBA (what GLFW takes). None when the
// embedded bytes cannot be decoded; the window then simply has no icon.
std::optional<PixelImage> decode_window_icon();

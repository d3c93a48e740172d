#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The window icon compiled into the program, as straight 8-bit RGBA.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// None when the embedded bytes cannot be decoded; the window then simply has no icon.
std::optional<IconImage> decode_window_icon();

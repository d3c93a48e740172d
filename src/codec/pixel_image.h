#pragma once

#include <cstdint>
#include <vector>

// An 8-bit sRGB picture with alpha premultiplied in linear light, 4 bytes (R, G, B, A) per
// pixel, rows back to back. Decoded images, rendered PDF pages and every texture upload use it.
struct PixelImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    // Converts straight (unmultiplied) RGBA, `width * height * 4` bytes.
    static PixelImage from_straight_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);
};

// Premultiplied value of colour byte `value` under alpha `alpha`: sRGB to linear light, scale
// by alpha, back to sRGB. Exact to the float arithmetic the conversion is defined with.
std::uint8_t premultiply_srgb(std::uint8_t alpha, std::uint8_t value);

// The 65,536 answers of premultiply_srgb, indexed by alpha * 256 + value; built once.
const std::uint8_t* premultiply_table();

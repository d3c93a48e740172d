/*
 * Converts sRGB pixels between straight and alpha-scaled colour. The forward direction is computed
 * once for each alpha and value pair into a shared table, and whole pictures then go through it by
 * lookup. The way back has no table: it computes each colour byte of a partly transparent pixel
 * when an RGB copy is made.
 */
#include "codec/premultiply.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

double srgb_to_linear(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double value) {
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// Rounding can push the result past white: 255 under alpha 128 is stored as 188, which comes back
// as about 1.002 in linear light and is clamped to 255. Alpha 0 skips the division.
std::uint8_t unpremultiply(std::uint8_t value, std::uint8_t alpha) {
    double linear = srgb_to_linear(value / 255.0);
    if (alpha != 0) linear /= alpha / 255.0;
    const double encoded = linear_to_srgb(linear);
    if (encoded <= 0.0) return 0;
    if (encoded > 1.0) return 255;
    return static_cast<std::uint8_t>(std::lround(encoded * 255.0));
}

}  // namespace

std::uint8_t premultiply_srgb(std::uint8_t alpha, std::uint8_t value) {
    if (alpha == 0) return 0;
    if (alpha == 255) return value;

    // All in 32-bit floats on the 0..255 scale, as the conversion is defined.
    const float v = static_cast<float>(value);
    // The sRGB curve's constants times 255 (12.92 gives 3294.6, 0.055 gives 14.025), so a byte
    // goes in and linear comes out in 0..1. The curve's break at 0.04045 falls at 10.3, hence 10
    // is the last byte on the straight part.
    const float linear = value <= 10 ? v / 3294.6f : std::pow((v + 14.025f) / 269.025f, 2.4f);
    const float p = linear * static_cast<float>(alpha) / 255.0f;

    float encoded;
    if (p <= 0.0f) return 0;
    if (p <= 0.0031308f) {
        encoded = p * 3294.6f;
    } else if (p <= 1.0f) {
        encoded = 269.025f * std::pow(p, 1.0f / 2.4f) - 14.025f;
    } else {
        return 255;
    }
    float rounded = encoded + 0.5f;
    if (rounded < 0.0f) rounded = 0.0f;
    if (rounded > 255.0f) rounded = 255.0f;
    return static_cast<std::uint8_t>(rounded);
}

const std::uint8_t* premultiply_table() {
    static const auto table = [] {
        std::array<std::uint8_t, 65536> entries{};
        for (int alpha = 0; alpha < 256; ++alpha)
            for (int value = 0; value < 256; ++value)
                entries[alpha * 256 + value] =
                    premultiply_srgb(static_cast<std::uint8_t>(alpha), static_cast<std::uint8_t>(value));
        return entries;
    }();
    return table.data();
}

void premultiply_pixels(std::uint8_t* rgba, std::size_t bytes) {
    const std::uint8_t* table = premultiply_table();
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        const std::uint8_t alpha = rgba[i + 3];
        // Row 255 maps each value to itself. Alpha 0 is not skipped: its row is all zeros and
        // clears the colour.
        if (alpha == 255) continue;
        const std::uint8_t* row = table + alpha * 256;
        rgba[i] = row[rgba[i]];
        rgba[i + 1] = row[rgba[i + 1]];
        rgba[i + 2] = row[rgba[i + 2]];
    }
}

PixelImage premultiply(PixelImage image) {
    if (image.premultiplied) return image;
    // Set before the opaque shortcut too, so a later call returns at once and never scales twice.
    image.premultiplied = true;
    if (!image.has_alpha) return image;
    premultiply_pixels(image.pixels.data(), image.pixels.size());
    return image;
}

std::vector<std::uint8_t> straight_rgb(const PixelImage& image) {
    // The loop trusts these sides, so pixels must already hold width * height * 4 bytes; a picture
    // fresh from reserve_rgba does not.
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<std::uint8_t> rgb(count * 3);
    const std::uint8_t* source = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pixel = source + i * 4;
        std::uint8_t* target = rgb.data() + i * 3;
        if (!image.premultiplied || pixel[3] == 255) {
            std::memcpy(target, pixel, 3);
        } else {
            for (int c = 0; c < 3; ++c) target[c] = unpremultiply(pixel[c], pixel[3]);
        }
    }
    return rgb;
}

#pragma once
// The one picture type: 8-bit sRGB, 4 bytes (R, G, B, A) a pixel, rows back to back. Decoders
// make it straight (unmultiplied); the image loader and the PDF renderer premultiply it
// (codec/premultiply.h) and every texture upload takes it premultiplied.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

struct PixelImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
    // Colour already scaled by alpha in linear light (see premultiply_srgb).
    bool premultiplied = false;
    // The source format carried an alpha channel or transparency; without it every alpha byte
    // is 255, so straight and premultiplied pixels are the same bytes.
    bool has_alpha = false;
};

// The most a decoder may allocate for one picture in the format's own sample layout (3 bytes a
// pixel for an RGB JPEG, 8 for 16-bit RGBA PNG, ...), checked from the header before anything is
// allocated. It bounds the decoded picture, not the RGBA buffer made from it.
// The fuzz build lowers it so that each run stays fast.
#ifndef BRISKLET_DECODE_LIMIT_BYTES
#define BRISKLET_DECODE_LIMIT_BYTES (512ull * 1024 * 1024)
#endif
inline constexpr std::uint64_t IMAGE_DECODE_LIMIT_BYTES = BRISKLET_DECODE_LIMIT_BYTES;

// The limit message when `width` x `height` pixels of `bytes_per_pixel` would not fit, else
// success. Zero sizes are refused too: no format holds an empty picture we could show.
Status check_image_size(std::uint64_t width, std::uint64_t height, unsigned bytes_per_pixel);

// Checks the limit, then reserves a straight picture's pixels without making any: `pixels` is
// empty, its capacity the whole picture. A decoder that fills it a band of rows at a time
// resizes it as it goes, so the pages are first touched where rows are decoded, and it never
// moves.
Result<PixelImage> reserve_rgba(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel);

// Checks the limit, then allocates a straight picture's pixels, every byte `fill`.
Result<PixelImage> allocate_rgba(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel,
                                 std::uint8_t fill = 0);

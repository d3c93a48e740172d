#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"

// Encodes 8-bit RGB (3 bytes per pixel, rows back to back) as a baseline JPEG: JFIF 1.02
// header with density 1 x 1 and unit 0, no thumbnail, every component sampled 1 x 1 (4:4:4),
// the Annex K quantisation tables scaled by the usual quality rule, the standard Huffman
// tables (no optimisation), and no other markers. Used by the image and the PDF tools.
Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                 int quality);

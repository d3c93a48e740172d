#pragma once
// sRGB premultiply and its inverse. Alpha scales light, so both work in linear light: half
// coverage of white is 188, not 128.

#include <cstdint>
#include <vector>

#include "codec/pixel_image.h"

// Premultiplied value of colour byte `value` under alpha `alpha`: sRGB to linear light, scale
// by alpha, back to sRGB. Exact to the float arithmetic the conversion is defined with.
std::uint8_t premultiply_srgb(std::uint8_t alpha, std::uint8_t value);

// The 65,536 answers of premultiply_srgb, indexed by alpha * 256 + value; built once.
const std::uint8_t* premultiply_table();

// `image` premultiplied, in place. A picture whose source had no alpha is opaque and needs no
// pass; one already premultiplied is handed back as it is.
PixelImage premultiply(PixelImage image);

// `bytes` bytes of straight RGBA pixels premultiplied in place, for a picture decoded a band at
// a time: every band done gives premultiply()'s bytes. The flags are the caller's to set.
void premultiply_pixels(std::uint8_t* rgba, std::size_t bytes);

// W x H x 3 bytes, R G B per pixel. Partly transparent pixels of a premultiplied picture are
// un-premultiplied in linear light (in doubles, rounded to nearest); a straight picture just
// loses its alpha.
std::vector<std::uint8_t> straight_rgb(const PixelImage& image);

#pragma once
// Shrinking a picture by area averaging: each new pixel is the mean of the part of the old
// picture it covers, so fine lines and text keep their weight instead of breaking up as they
// do when a large picture is drawn small with linear filtering. All four channels are averaged
// alike: give it premultiplied pixels (or an opaque picture), or colours bleed from
// transparent pixels.

#include <cstdint>

#include "codec/pixel_image.h"

// `image` at `width` x `height`, each no larger than it is and at least 1; handed back as it
// is when it has that size already. Memory: the new picture and one row of sums.
PixelImage downscaled(PixelImage image, std::uint32_t width, std::uint32_t height);

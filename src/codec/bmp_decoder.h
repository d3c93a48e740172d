#pragma once
// Our own BMP decoder: 1, 2, 4, 8, 16, 24 and 32 bits per pixel, bit-field masks, RLE4 and
// RLE8, bottom-up and top-down rows, OS/2 1.x and 2.x, Windows INFO and V2 to V5 headers.
// Written for hostile input (every length and offset is checked) and fuzzed.

#include "codec/byte_source.h"
#include "codec/pixel_image.h"

// A DIB as stored inside an ICO entry: no file header, a height that counts the AND mask
// too, and that 1-bit mask after the colour pixels. `source` starts at the DIB header.
Result<PixelImage> decode_icon_dib(ByteSource& source);

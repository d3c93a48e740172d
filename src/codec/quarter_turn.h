#pragma once
// Quarter turns of pictures, straight or premultiplied alike: whole pixels are moved, nothing
// is blended, so the bytes come out exactly as they went in.

#include <cstdint>

#include "codec/pixel_image.h"

// True for 90 and 270 (after mod 360): the turn swaps width and height.
inline bool turn_swaps_sides(std::uint16_t degrees) { return degrees % 180u == 90u; }

// `image` turned clockwise by `degrees` taken modulo 360: 90 makes the top row the right-hand
// column, 180 turns it upside down, 270 a quarter turn back. Any other value hands the picture
// back as it is, without a copy. The flags go with the pixels.
PixelImage quarter_turn(PixelImage image, std::uint16_t degrees);

// Row `y` of quarter_turn(image, degrees), written to `out` as 4 bytes a pixel, or as 3 with
// `alpha` false (the alpha byte dropped, as straight_rgb does for a straight picture), without
// turning the whole picture: a long encode takes the turned picture a band at a time.
void copy_turned_row(const PixelImage& image, std::uint16_t degrees, std::uint32_t y, bool alpha, std::uint8_t* out);

// Where the point (x, y) of a `width` x `height` picture lands once the picture is turned as
// quarter_turn turns it, in continuous pixel coordinates (pixel (i, j) covers [i, i+1) x
// [j, j+1)): a view that draws the unturned picture through this map shows what quarter_turn's
// pixels show, without moving any of them.
struct TurnedPoint {
    float x = 0.0f;
    float y = 0.0f;
};
TurnedPoint turn_point(float x, float y, float width, float height, std::uint16_t degrees);

#pragma once
// Quarter turns of pictures stored as 4-byte pixels (straight or premultiplied RGBA alike):
// whole pixels are moved, nothing is blended, so the bytes come out exactly as they went in.

#include <cstdint>
#include <vector>

struct TurnedPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// True for 90 and 270 (after mod 360): the turn swaps width and height.
inline bool turn_swaps_sides(std::uint16_t degrees) { return degrees % 180u == 90u; }

// `width` x `height` pixels at `pixels` turned clockwise by `degrees` taken modulo 360: 90
// makes the top row the right-hand column, 180 turns it upside down, 270 a quarter turn back;
// any other value gives an unchanged copy.
TurnedPixels quarter_turn(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint16_t degrees);

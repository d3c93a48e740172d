#include "codec/quarter_turn.h"

#include <cstring>

PixelImage quarter_turn(PixelImage image, std::uint16_t degrees) {
    const unsigned turn = degrees % 360u;
    if (turn != 90 && turn != 180 && turn != 270) return image;
    const bool swap = turn_swaps_sides(degrees);
    PixelImage turned{swap ? image.height : image.width, swap ? image.width : image.height, {}, image.premultiplied,
                      image.has_alpha};
    const std::size_t count = std::size_t{image.width} * image.height;
    turned.pixels.resize(count * 4);
    const std::uint8_t* pixels = image.pixels.data();
    std::uint8_t* out = turned.pixels.data();
    if (turn == 180) {
        for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, pixels + (count - 1 - i) * 4, 4);
        return turned;
    }
    // Walk the source row by row (sequential reads); each source row becomes a result column.
    const std::size_t w = image.width, h = image.height;
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = pixels + y * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            // 90: result(X, Y) = src(Y, h-1-X), so src(x, y) lands at X = h-1-y, Y = x.
            // 270: result(X, Y) = src(w-1-Y, X), so src(x, y) lands at X = y, Y = w-1-x.
            const std::size_t X = turn == 90 ? h - 1 - y : y;
            const std::size_t Y = turn == 90 ? x : w - 1 - x;
            std::memcpy(out + (Y * h + X) * 4, row + x * 4, 4);
        }
    }
    return turned;
}

void copy_turned_row(const PixelImage& image, std::uint16_t degrees, std::uint32_t y, bool alpha, std::uint8_t* out) {
    const unsigned turn = degrees % 360u;
    const std::size_t w = image.width, h = image.height;
    const std::size_t row_width = turn_swaps_sides(degrees) ? h : w;
    const std::size_t bytes = alpha ? 4 : 3;
    const std::uint8_t* pixels = image.pixels.data();
    // The inverse of quarter_turn's map: result (X, y) shows src(sx, sy).
    for (std::size_t X = 0; X < row_width; ++X) {
        std::size_t sx = X, sy = y;
        if (turn == 90) {
            sx = y;
            sy = h - 1 - X;
        } else if (turn == 180) {
            sx = w - 1 - X;
            sy = h - 1 - y;
        } else if (turn == 270) {
            sx = w - 1 - y;
            sy = X;
        }
        std::memcpy(out + X * bytes, pixels + (sy * w + sx) * 4, bytes);
    }
}

TurnedPoint turn_point(float x, float y, float width, float height, std::uint16_t degrees) {
    switch (degrees % 360u) {
        case 90: return TurnedPoint{height - y, x};
        case 180: return TurnedPoint{width - x, height - y};
        case 270: return TurnedPoint{y, width - x};
        default: return TurnedPoint{x, y};
    }
}

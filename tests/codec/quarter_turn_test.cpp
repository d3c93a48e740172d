#include "codec/quarter_turn.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Pixel i holds the value i in its first two bytes, so positions can be traced.
PixelImage numbered_image(std::uint32_t width, std::uint32_t height) {
    PixelImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4), true, true};
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        image.pixels[i * 4] = static_cast<std::uint8_t>(i);
        image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
        image.pixels[i * 4 + 3] = 255;
    }
    return image;
}

std::uint32_t pixel_number(const PixelImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return p[0] | (p[1] << 8);
}

}  // namespace

TEST(QuarterTurn, MovesPixelsAsDocumented) {
    // Rows p1 p2 p3 / p4 p5 p6, numbered 0..5.
    // Both flags set: they must travel with the pixels, or a turned page would lose its
    // un-premultiply on the way to JPEG.
    const PixelImage source = numbered_image(3, 2);
    struct Case {
        std::uint16_t degrees;
        std::uint32_t width, height;
        std::vector<std::uint32_t> rows;  // pixel numbers, row-major
    };
    const Case CASES[] = {
        {90, 2, 3, {3, 0, 4, 1, 5, 2}},
        {180, 3, 2, {5, 4, 3, 2, 1, 0}},
        {270, 2, 3, {2, 5, 1, 4, 0, 3}},
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {450, 2, 3, {3, 0, 4, 1, 5, 2}},
        {45, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.degrees);
        const PixelImage turned = quarter_turn(source, c.degrees);
        ASSERT_EQ(turned.width, c.width);
        ASSERT_EQ(turned.height, c.height);
        EXPECT_TRUE(turned.premultiplied);
        EXPECT_TRUE(turned.has_alpha);
        std::vector<std::uint32_t> numbers;
        for (std::uint32_t y = 0; y < turned.height; ++y)
            for (std::uint32_t x = 0; x < turned.width; ++x) numbers.push_back(pixel_number(turned, x, y));
        EXPECT_EQ(numbers, c.rows);
    }
}

// A view that draws the unturned picture through turn_point shows each pixel where
// quarter_turn puts it, so the screen and the compression tool's turned file agree.
TEST(QuarterTurn, TurnPointPutsEachPixelWhereTheTurnedPictureHasIt) {
    const PixelImage source = numbered_image(3, 2);
    for (const std::uint16_t degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        const PixelImage turned = quarter_turn(source, degrees);
        for (std::uint32_t y = 0; y < source.height; ++y)
            for (std::uint32_t x = 0; x < source.width; ++x) {
                const TurnedPoint centre = turn_point(x + 0.5f, y + 0.5f, 3.0f, 2.0f, degrees);
                ASSERT_GE(centre.x, 0.0f);
                ASSERT_GE(centre.y, 0.0f);
                const auto column = static_cast<std::uint32_t>(centre.x), row = static_cast<std::uint32_t>(centre.y);
                ASSERT_LT(column, turned.width);
                ASSERT_LT(row, turned.height);
                EXPECT_EQ(pixel_number(turned, column, row), y * source.width + x);
            }
    }
}

// The compression tool turns its picture a band at a time: each row must be the row that
// quarter_turn's whole turned picture has, with or without the alpha byte.
TEST(QuarterTurn, TurnedRowsAreTheRowsOfTheTurnedPicture) {
    const PixelImage source = numbered_image(5, 3);
    for (const std::uint16_t degrees : {0, 90, 180, 270, 450}) {
        const PixelImage turned = quarter_turn(source, degrees);
        for (const bool alpha : {true, false}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, alpha " << alpha);
            const std::size_t bytes = alpha ? 4 : 3;
            std::vector<std::uint8_t> row(turned.width * bytes);
            for (std::uint32_t y = 0; y < turned.height; ++y) {
                copy_turned_row(source, degrees, y, alpha, row.data());
                for (std::uint32_t x = 0; x < turned.width; ++x) {
                    const std::uint8_t* expected = turned.pixels.data() + (std::size_t{y} * turned.width + x) * 4;
                    ASSERT_TRUE(std::equal(expected, expected + bytes, row.data() + x * bytes)) << x << ", " << y;
                }
            }
        }
    }
}

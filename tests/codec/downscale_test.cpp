/*
 * Checks downscaled on small pictures whose result can be worked out by hand, then on flat
 * pictures at awkward size ratios. The helpers build RGBA pictures from plain numbers and read
 * channel 0 back, so the expected values stay short lists. Alpha is checked separately.
 */
#include "codec/downscale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PixelImage picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

// Channel 0 of each pixel.
std::vector<int> reds(const PixelImage& image) {
    std::vector<int> out;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) out.push_back(image.pixels[i]);
    return out;
}

// A row of `values` in channel 0, the other channels 0 and alpha 255.
PixelImage row(std::vector<int> values, std::uint32_t height = 1) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (const int v : values) pixels.insert(pixels.end(), {static_cast<std::uint8_t>(v), 0, 0, 255});
    return picture(static_cast<std::uint32_t>(values.size()), height, std::move(pixels));
}

}  // namespace

// Each new pixel is the mean of the area it covers, parts of old pixels included.
TEST(Downscale, EachPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        const char* name;
        PixelImage image;
        std::uint32_t width, height;
        std::vector<int> expected;
    };
    // From three pixels to two, each new one covers 1.5 old ones: (0 + 90 / 2) / 1.5 = 30 and (90
    // / 2 + 180) / 1.5 = 150. The checkerboard's mean is 510 / 4 = 127.5, rounded up to 128.
    const Case CASES[] = {
        {"halved", row({0, 100, 200, 250}), 2, 1, {50, 225}},
        {"two thirds: the middle pixel split", row({0, 90, 180}), 2, 1, {30, 150}},
        {"to one pixel", row({10, 20, 30, 40, 50}), 1, 1, {30}},
        {"a one-pixel checkerboard halved is even grey", picture(2, 2, {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255}), 1, 1, {128}},
        {"rows as columns", row({0, 0, 255, 255}, 4), 2, 2, {0, 255, 0, 255}},
        {"same size: as it was", row({1, 2, 3}), 3, 1, {1, 2, 3}},
        {"never larger", row({1, 2}), 5, 3, {1, 2}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const PixelImage out = downscaled(c.image, c.width, c.height);
        EXPECT_EQ(reds(out), c.expected);
        // Uses the size of the result, not the requested one: asking for 5 x 3 from a 2 x 1
        // picture gives back 2 x 1.
        EXPECT_EQ(out.pixels.size(), std::size_t{out.width} * out.height * 4);
        for (std::size_t i = 3; i < out.pixels.size(); i += 4) EXPECT_EQ(out.pixels[i], 255);
    }
}

// Uneven factors cover every old pixel exactly once: a flat picture stays flat, whatever the sizes.
TEST(Downscale, AFlatPictureStaysFlatAtAnySize) {
    // From 1000 to 999 each new pixel covers just over one old one, so nearly every one mixes
    // parts of two.
    const std::uint32_t SIZES[][4] = {{7, 5, 3, 2}, {1000, 3, 999, 1}, {640, 480, 333, 251}, {3, 1000, 2, 7}};
    for (const auto& size : SIZES) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " to " + std::to_string(size[2]) + "x" + std::to_string(size[3]));
        // All four channels hold 77, so weights that did not add up to one could show as a
        // neighbouring value in any of them.
        PixelImage flat = picture(size[0], size[1], std::vector<std::uint8_t>(std::size_t{size[0]} * size[1] * 4, 77));
        const PixelImage out = downscaled(std::move(flat), size[2], size[3]);
        ASSERT_EQ(out.width, size[2]);
        ASSERT_EQ(out.height, size[3]);
        for (const std::uint8_t value : out.pixels) ASSERT_EQ(value, 77);
    }
}

/*
 * Checks the conversion between straight and premultiplied sRGB pixels, where alpha scales linear
 * light and not the stored byte. A separate floating-point version of the formula is compared with
 * all 65,536 table entries, and a few fixed values guard against both being wrong in the same way.
 * The last two tests run whole images through the conversion and back to straight colour.
 */
#include "codec/premultiply.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// The conversion as written down, evaluated independently of the table code.
std::uint8_t reference(int a, int v) {
    // Fully clear and fully opaque skip the float arithmetic, so opaque values come back exactly.
    if (a == 0) return 0;
    if (a == 255) return static_cast<std::uint8_t>(v);
    const float fv = static_cast<float>(v);
    // Decodes the sRGB byte to linear light. The constants are the standard ones scaled by 255,
    // such as 12.92 * 255 = 3294.6.
    const float l = v <= 10 ? fv / 3294.6f : powf((fv + 14.025f) / 269.025f, 2.4f);
    const float p = l * static_cast<float>(a) / 255.0f;
    float out;
    if (p <= 0.0f) {
        out = 0.0f;
    } else if (p <= 0.0031308f) {
        out = p * 3294.6f + 0.5f;
    } else if (p <= 1.0f) {
        // Encodes back to sRGB; the added 0.5 makes the final cast round. For white at alpha 128,
        // p is 0.502 and the sum is about 188.3, giving 188.
        out = 269.025f * powf(p, 1.0f / 2.4f) - 14.025f + 0.5f;
    } else {
        out = 255.0f;
    }
    return static_cast<std::uint8_t>(std::fmin(255.0f, std::fmax(0.0f, out)));
}

}  // namespace

TEST(PremultiplyTable, MatchesTheFormulaForEveryEntry) {
    const std::uint8_t* table = premultiply_table();
    // Counting gives one result instead of a possible 65,536 failure messages.
    int mismatches = 0;
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            if (table[a * 256 + v] != reference(a, v)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

TEST(PremultiplyTable, KnownValues) {
    struct Case {
        int alpha, value, expected;
    };
    // Half coverage of white is half the light, which sRGB encodes as 188, not 128.
    const Case CASES[] = {{0, 255, 0}, {255, 77, 77}, {128, 255, 188}, {128, 0, 0}, {1, 255, 13}, {254, 255, 255}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " value " << c.value);
        EXPECT_EQ(premultiply_srgb(static_cast<std::uint8_t>(c.alpha), static_cast<std::uint8_t>(c.value)), c.expected);
    }
}

TEST(Premultiply, ConvertsStraightRgbaAndKeepsAlpha) {
    const PixelImage image = premultiply(PixelImage{2, 1, {255, 255, 255, 128, 10, 20, 30, 255}, false, true});
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_TRUE(image.premultiplied);
    const std::vector<std::uint8_t> expected{188, 188, 188, 128, 10, 20, 30, 255};
    EXPECT_EQ(image.pixels, expected);
}

TEST(StraightRgb, UnpremultipliesInLinearLight) {
    struct Case {
        std::array<std::uint8_t, 4> premultiplied;
        std::array<std::uint8_t, 3> rgb;
    };
    // In the clamped case, full light divided by 128 / 255 is about 1.99, which is limited to 255.
    const Case CASES[] = {
        {{10, 20, 30, 255}, {10, 20, 30}},    // opaque: copied
        {{0, 0, 0, 0}, {0, 0, 0}},            // transparent: left as it is
        {{50, 60, 70, 0}, {50, 60, 70}},
        {{188, 0, 188, 128}, {255, 0, 255}},  // half-covered magenta, premultiplied in linear light
        {{255, 255, 255, 128}, {255, 255, 255}},  // brighter than possible: clamped
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::PrintToString(c.premultiplied));
        const PixelImage image{1, 1, {c.premultiplied.begin(), c.premultiplied.end()}, true, true};
        const std::vector<std::uint8_t> rgb = straight_rgb(image);
        EXPECT_EQ(rgb, std::vector<std::uint8_t>(c.rgb.begin(), c.rgb.end()));
    }
}

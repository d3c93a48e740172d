// Hand-built BMP and ICO files for the variants ImageMagick does not write (top-down rows,
// RLE4 with deltas, OS/2 1.x, bit fields, DIBs with AND masks) and for hostile headers.

#include <gtest/gtest.h>

#include "codec/image_decoders.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP and ICO store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The cases fill this by position, so the order of the fields is part of its use. Nothing checks
// that they agree with each other, which lets the same builder make valid files and contradictory
// headers. A negative height means that the top row is stored first.
struct Dib {
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t header_size = 40;
    std::vector<std::uint32_t> masks;  // inside a V4/V5 header or after a 40-byte one
    Bytes palette;                     // B, G, R, 0 entries (B, G, R for OS/2 1.x)
    Bytes pixels;
};

// Writes header, masks, palette and pixels in that order, without a file header, so that bmp_bytes
// can put one in front and an icon entry can hold the result as it is.
Bytes dib_bytes(const Dib& dib) {
    Bytes out;
    put32(out, dib.header_size);
    // The 12-byte header has 16-bit sizes and ends after the bit depth: 4 + 4 * 2 = 12. It has no
    // compression field, so dib.compression is not written.
    if (dib.header_size == 12) {
        put16(out, static_cast<std::uint32_t>(dib.width));
        put16(out, static_cast<std::uint32_t>(dib.height));
        put16(out, 1);
        put16(out, dib.bits);
    } else {
        put32(out, static_cast<std::uint32_t>(dib.width));
        put32(out, static_cast<std::uint32_t>(dib.height));
        put16(out, 1);
        put16(out, dib.bits);
        put32(out, dib.compression);
        put32(out, static_cast<std::uint32_t>(dib.pixels.size()));
        put32(out, 2835);
        put32(out, 2835);
        // A colour count of zero stands for the full 2^bits entries, yet some palettes here are
        // shorter, such as four entries at 4 bits; the pixel offset in the file header shows where
        // they end.
        put32(out, 0);
        put32(out, 0);
        if (dib.header_size > 40) {
            // All four mask fields are written, zero where none is given, because they have fixed
            // places in the longer headers. For 124 bytes that makes 40 + 16 = 56, and the resize
            // adds 68 zeros.
            for (std::size_t i = 0; i < 4; ++i) put32(out, i < dib.masks.size() ? dib.masks[i] : 0);
            out.resize(dib.header_size, 0);
        } else {
            // After a 40-byte header the masks are extra data that push the palette and pixels
            // back; with no masks nothing is written.
            for (const std::uint32_t mask : dib.masks) put32(out, mask);
        }
    }
    out.insert(out.end(), dib.palette.begin(), dib.palette.end());
    out.insert(out.end(), dib.pixels.begin(), dib.pixels.end());
    return out;
}

Bytes bmp_bytes(const Dib& dib) {
    const Bytes body = dib_bytes(dib);
    Bytes out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(14 + body.size()));
    put32(out, 0);
    // The pixels come last, so their offset is the whole length less theirs. For the 2 x 2 24-bit
    // case the body is 40 + 16 bytes, and 14 + 56 - 16 = 54.
    put32(out, static_cast<std::uint32_t>(14 + body.size() - dib.pixels.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The source is given a pointer to the caller's bytes, so they have to stay alive until the
// decoder returns.
Result<PixelImage> decode(const Bytes& bytes, Result<PixelImage> (*decoder)(ByteSource&)) {
    MemorySource source(bytes.data(), bytes.size());
    return decoder(source);
}

// Packs each pixel as 0xRRGGBBAA, so opaque red reads 0xFF0000FF and a failed comparison prints
// whole pixels.
std::vector<std::uint32_t> pixels_of(const PixelImage& image) {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        words.push_back((std::uint32_t{image.pixels[i]} << 24) | (image.pixels[i + 1] << 16) | (image.pixels[i + 2] << 8) |
                        image.pixels[i + 3]);
    return words;
}

constexpr std::uint32_t RED = 0xFF0000FF, GREEN = 0x00FF00FF, BLUE = 0x0000FFFF, WHITE = 0xFFFFFFFF, CLEAR = 0;
const Bytes PALETTE{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};  // red, green, blue, white

}  // namespace

TEST(BmpDecoder, DecodesHandBuiltVariants) {
    struct Case {
        const char* name;
        Dib dib;
        std::vector<std::uint32_t> expected;  // top row first
    };
    // Rows are padded to four bytes: two 24-bit pixels take 6 bytes and 2 of padding. Stored
    // bottom-up, the red and green row comes first in the file but last in the expected list. In
    // the RLE8 case, 2,0 draws two red pixels, 0,0 ends the bottom row, 0,2,1,0 moves one pixel
    // right, 1,2 draws one blue and 0,1 ends the picture; pixels never drawn stay CLEAR. In the
    // RLE4 case, 3,0x12 alternates its nibbles into 1, 2, 1.
    const Case CASES[] = {
        {"24-bit bottom-up", {2, 2, 24, 0, 40, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}},
         {BLUE, WHITE, RED, GREEN}},
        {"24-bit top-down", {2, -2, 24, 0, 40, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}},
         {RED, GREEN, BLUE, WHITE}},
        {"OS/2 1.x with a 3-byte palette", {2, 1, 8, 0, 12, {}, {0, 0, 255, 255, 0, 0}, {1, 0, 0, 0}}, {BLUE, RED}},
        {"1-bit", {3, 1, 1, 0, 40, {}, {0, 0, 255, 0, 255, 255, 255, 0}, {0b10100000, 0, 0, 0}}, {WHITE, RED, WHITE}},
        {"4-bit", {3, 1, 4, 0, 40, {}, PALETTE, {0x12, 0x30, 0, 0}}, {GREEN, BLUE, WHITE}},
        {"RGB565 bit fields", {2, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0xE0, 0x07}}, {RED, GREEN}},
        {"V5 with alpha mask",
         {2, 1, 32, 3, 124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, {0, 0, 255, 255, 0, 0, 0, 0}},
         {RED, CLEAR}},
        {"32-bit without alpha mask is opaque", {1, 1, 32, 0, 40, {}, {}, {255, 0, 0, 0}}, {BLUE}},
        // RLE8: run of 2 red, end of line, delta (1, 0), 1 literal-run pixel... then end.
        {"RLE8 with a delta", {3, 2, 8, 1, 40, {}, PALETTE, {2, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1}},
         {CLEAR, BLUE, CLEAR, RED, RED, CLEAR}},
        // RLE4: run of 3 alternating 1,2; end of line; absolute run of 3 nibbles 3,0,1 (padded); end.
        {"RLE4 with an absolute run", {3, 2, 4, 2, 40, {}, PALETTE, {3, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1}},
         {WHITE, RED, GREEN, GREEN, BLUE, GREEN}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode(bmp_bytes(c.dib), decode_bmp);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(pixels_of(decoded.value()), c.expected);
    }
}

TEST(BmpDecoder, RefusesHostileHeaders) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // Four 24-bit pixels make a 12-byte row, 48 bytes in all. Cutting 10 leaves 38, while the
    // header still promises the full picture.
    Bytes truncated = bmp_bytes({4, 4, 24, 0, 40, {}, {}, Bytes(48, 0)});
    truncated.erase(truncated.end() - 10, truncated.end());
    Bytes huge_offset = bmp_bytes({1, 1, 24, 0, 40, {}, {}, Bytes(4, 0)});
    // Bytes 10 to 13 hold the pixel offset, low byte first, so this sets it to 0x00FFFFFF in a
    // file of 58 bytes.
    huge_offset[10] = 0xFF, huge_offset[11] = 0xFF, huge_offset[12] = 0xFF;
    // The huge case has no pixel data, so its refusal has to come from the header's sizes: 60000 *
    // 60000 * 4 bytes is about 14.4 GB. INT32_MIN has no positive counterpart in 32 bits, so it
    // cannot simply be negated as other top-down heights can.
    const Case CASES[] = {
        {"huge", bmp_bytes({60000, 60000, 24, 0, 40, {}, {}, {}}), "over the 512 MiB limit"},
        {"most negative height", bmp_bytes({1, INT32_MIN, 24, 0, 40, {}, {}, {}}), "invalid image size"},
        {"zero width", bmp_bytes({0, 1, 24, 0, 40, {}, {}, {}}), "invalid image size"},
        {"odd depth", bmp_bytes({1, 1, 7, 0, 40, {}, {}, {}}), "unsupported bit depth 7"},
        {"top-down RLE", bmp_bytes({1, -1, 8, 1, 40, {}, PALETTE, {0, 1}}), "cannot be stored top-down"},
        {"RLE8 at 4 bits", bmp_bytes({1, 1, 4, 1, 40, {}, PALETTE, {0, 1}}), "RLE8 needs 8 bits"},
        {"embedded PNG", bmp_bytes({1, 1, 0, 5, 40, {}, {}, {}}), "embedded JPEG or PNG"},
        {"header size 200", bmp_bytes({1, 1, 24, 0, 200, {}, {}, {}}), "unknown header size 200"},
        {"truncated pixels", truncated, "the pixel data is truncated"},
        {"offset past the end", huge_offset, "past the end"},
        {"only the magic", Bytes{'B', 'M'}, "not a BMP image"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode(c.bytes, decode_bmp);
        ASSERT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error().find(c.message), std::string::npos) << decoded.error();
    }
}

namespace {

// Width, height and bits are what the directory claims; data carries its own header, and nothing
// here makes the two agree.
struct IcoEntry {
    std::uint8_t width, height;
    std::uint16_t bits;
    Bytes data;
};

Bytes ico_bytes(const std::vector<IcoEntry>& entries) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    // The data starts behind the 6-byte header and 16 bytes per entry: with two entries the first
    // offset is 6 + 32 = 38, and each later one adds the length of the data before it.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IcoEntry& entry : entries) {
        out.push_back(entry.width);
        out.push_back(entry.height);
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, entry.bits);
        put32(out, static_cast<std::uint32_t>(entry.data.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    // Must go through the entries in the same order as the loop above, which has already fixed
    // their offsets.
    for (const IcoEntry& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

}  // namespace

TEST(IcoDecoder, TakesTheLargestEntryAndAppliesTheAndMask) {
    // 2 x 2 at 24 bits, stored height 4 (colour + mask); mask rows are 4 bytes each, bottom-up.
    const Bytes colour{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};  // bottom row first
    Bytes pixels(colour.begin(), colour.begin() + 16);
    const Bytes mask{0b01000000, 0, 0, 0, 0b10000000, 0, 0, 0};  // bottom row: right clear; top row: left clear
    pixels.insert(pixels.end(), mask.begin(), mask.end());
    const Bytes big = dib_bytes({2, 4, 24, 0, 40, {}, {}, pixels});
    const Bytes small = dib_bytes({1, 2, 24, 0, 40, {}, {}, {255, 255, 255, 0, 0, 0, 0, 0}});

    // The small entry comes first, so a decoder that simply took the first one would fail on the
    // width.
    const auto decoded = decode(ico_bytes({{1, 1, 24, small}, {2, 2, 24, big}}), decode_ico);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().width, 2u);
    EXPECT_TRUE(decoded.value().has_alpha);
    // A set mask bit clears its pixel. The bottom row, red and green with bits 01, gives RED,
    // CLEAR; the top row, blue and white with bits 10, gives CLEAR, WHITE and is listed first.
    EXPECT_EQ(pixels_of(decoded.value()), (std::vector<std::uint32_t>{CLEAR, WHITE, RED, CLEAR}));

    // A 32-bit entry with real alpha ignores its mask.
    const Bytes alpha_pixels{0, 0, 255, 128, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto alpha = decode(ico_bytes({{1, 1, 32, dib_bytes({1, 2, 32, 0, 40, {}, {}, alpha_pixels})}}), decode_ico);
    ASSERT_TRUE(alpha.ok()) << alpha.error();
    // Alpha 128 is 0x80, and red stays at 0xFF: the colour is not multiplied by the alpha.
    EXPECT_EQ(pixels_of(alpha.value()), (std::vector<std::uint32_t>{0xFF000080}));
}

TEST(IcoDecoder, RefusesBrokenDirectories) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The directory entry starts at byte 6 and its offset field 12 bytes later, at 18. The new
    // offset of 65535 lies far outside this 30-byte file.
    Bytes past_end = ico_bytes({{1, 1, 24, Bytes(8, 0)}});
    past_end[18] = 0xFF, past_end[19] = 0xFF;  // offset far away
    Bytes no_images{0, 0, 1, 0, 0, 0};
    // The truncated directory announces five entries, 80 bytes, and has two bytes. In the last
    // case the data lies within the file but is no valid DIB, so the message must carry the icon
    // decoder's prefix and the BMP decoder's.
    const Case CASES[] = {
        {"not an icon", Bytes{'B', 'M', 0, 0, 0, 0}, "the file is not an icon"},
        {"no images", no_images, "holds no images"},
        {"directory truncated", Bytes{0, 0, 1, 0, 5, 0, 1, 2}, "directory is truncated"},
        {"entry past the end", past_end, "past the end of the file"},
        {"bad DIB inside", ico_bytes({{1, 1, 24, Bytes(8, 0)}}), "ICO decoding failed: BMP decoding failed"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const auto decoded = decode(c.bytes, decode_ico);
        ASSERT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error().find(c.message), std::string::npos) << decoded.error();
    }
}

// The row encoders behind the compression tool's slices: however the rows are handed over, the
// file is the one the one-shot encoder writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "codec/jpeg_encoder.h"
#include "codec/png_encoder.h"
#include "platform/new_file.h"
#include "temp_folder.h"

namespace {

// Pseudo-random pixels from a fixed seed, so each run encodes the same picture. The unsigned state
// wraps around by design, and the top byte is used because the low bits of such a generator repeat
// quickly.
std::vector<std::uint8_t> noise(std::uint32_t width, std::uint32_t height, unsigned bytes) {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * bytes);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

// Band sizes in turn, repeated until every row is written (the last band cut short).
struct Bands {
    const char* name;
    // Must not be empty, since the index is taken modulo its length, and needs a non-zero entry or
    // the loop would not advance.
    std::vector<std::uint32_t> sizes;
};
// The last entry is larger than any height used here, so it hands over the whole picture in one
// call.
const Bands BANDS[] = {
    {"one row at a time", {1}},
    {"sixteen", {16}},
    {"uneven", {3, 7, 1, 20}},
    {"all at once", {1000}},
};

// Calls write(first row, row count) in order from the top, without gaps or overlaps.
template <class Write>
void write_in_bands(std::uint32_t height, const Bands& bands, Write&& write) {
    std::uint32_t row = 0;
    for (std::size_t i = 0; row < height; ++i) {
        // With a height of 53, the uneven bands come out as 3, 7, 1, 20, 3, 7, 1 and then 11,
        // because only 11 of the next 20 rows remain.
        const std::uint32_t count = std::min(bands.sizes[i % bands.sizes.size()], height - row);
        write(row, count);
        row += count;
    }
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RowEncoders, JpegBandsGiveTheOneShotBytes) {
    // Neither side is a multiple of 8, so the JPEG has partial blocks at its right and bottom
    // edges, and most bands end in the middle of a block.
    constexpr std::uint32_t WIDTH = 37, HEIGHT = 53;
    const std::vector<std::uint8_t> rgb = noise(WIDTH, HEIGHT, 3);
    const auto whole = encode_jpeg_rgb(rgb.data(), WIDTH, HEIGHT, 75);
    ASSERT_TRUE(whole.ok()) << whole.error();
    for (const Bands& bands : BANDS) {
        SCOPED_TRACE(bands.name);
        auto encoder = JpegRowEncoder::start(WIDTH, HEIGHT, 75);
        ASSERT_TRUE(encoder.ok()) << encoder.error();
        write_in_bands(HEIGHT, bands, [&](std::uint32_t row, std::uint32_t count) {
            // A failed assertion leaves only the lambda, so the remaining bands are still written.
            ASSERT_TRUE(encoder.value().write_rows(rgb.data() + std::size_t{row} * WIDTH * 3, count).ok());
            // The encoder counts rows across calls, not just those of the latest band.
            EXPECT_EQ(encoder.value().rows_written(), row + count);
        });
        const auto bytes = encoder.value().finish();
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        EXPECT_EQ(bytes.value(), whole.value());
    }
}

TEST(RowEncoders, PngBandsGiveTheOneShotBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "the test reads files the encoder still holds open, which Windows' sharing rules refuse";
#endif
    constexpr std::uint32_t WIDTH = 41, HEIGHT = 29;
    const TempFolder folder("png-rows");
    auto opened = platform::open_output_folder(folder.path(), platform::FolderLink::Follow, false);
    ASSERT_TRUE(opened.ok()) << opened.error();
    for (const bool alpha : {false, true}) {
        const std::vector<std::uint8_t> pixels = noise(WIDTH, HEIGHT, alpha ? 4 : 3);
        const std::size_t stride = std::size_t{WIDTH} * (alpha ? 4 : 3);
        auto whole_file = platform::create_new_file(opened.value());
        ASSERT_TRUE(whole_file.ok());
        ASSERT_TRUE(write_png_file(whole_file.value(), pixels.data(), WIDTH, HEIGHT, alpha).ok());
        const std::vector<std::uint8_t> whole = read_bytes(whole_file.value().path());
        // Reading a file that cannot be opened gives an empty vector, so without this check two
        // failed reads would compare as equal.
        ASSERT_GT(whole.size(), 50u);
        for (const Bands& bands : BANDS) {
            SCOPED_TRACE(testing::Message() << bands.name << ", alpha " << alpha);
            auto file = platform::create_new_file(opened.value());
            ASSERT_TRUE(file.ok());
            auto encoder = PngRowEncoder::start(file.value(), WIDTH, HEIGHT, alpha);
            ASSERT_TRUE(encoder.ok()) << encoder.error();
            write_in_bands(HEIGHT, bands, [&](std::uint32_t row, std::uint32_t count) {
                ASSERT_TRUE(encoder.value().write_rows(pixels.data() + stride * row, count).ok());
            });
            // The file is complete only after finish, so it has to come before the read below.
            ASSERT_TRUE(encoder.value().finish().ok());
            EXPECT_EQ(read_bytes(file.value().path()), whole);
        }
    }
}

// An encoder given too many rows, or finished early, refuses; one left unfinished is simply
// dropped (a cancelled compression), leaving nothing to clean up but its own memory.
TEST(RowEncoders, RowCountsAreKept) {
    const std::vector<std::uint8_t> rgb = noise(8, 8, 3);
    auto jpeg = JpegRowEncoder::start(8, 4, 75);
    ASSERT_TRUE(jpeg.ok());
    // The buffer holds eight rows, so reading five is within bounds and only the declared height
    // of four is exceeded.
    EXPECT_FALSE(jpeg.value().write_rows(rgb.data(), 5).ok());
    // The refused call must not have counted any rows or spoiled the encoder, since two rows are
    // accepted afterwards.
    ASSERT_TRUE(jpeg.value().write_rows(rgb.data(), 2).ok());
    // Only two of the four declared rows have been written.
    EXPECT_FALSE(jpeg.value().finish().ok());
    auto dropped = JpegRowEncoder::start(8, 8, 75);
    ASSERT_TRUE(dropped.ok());
    // Finish is not called here; the encoder is destroyed with three of its eight rows written.
    ASSERT_TRUE(dropped.value().write_rows(rgb.data(), 3).ok());
    EXPECT_FALSE(JpegRowEncoder::start(0, 8, 75).ok());
}

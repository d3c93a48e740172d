/*
 * Compresses small generated JPEG and PNG pictures and checks the written bytes, the message shown
 * to the user and the list of files left in the folder. The format tests walk JPEG markers and PNG
 * chunks by hand, so they don't depend on the project's own decoders. The step-by-step tests drive
 * the work object directly: it is stepped until it returns an outcome, and the result is compared
 * with a copy encoded in one go from the same turned picture.
 */
#include "viewer/img/image_compression.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <fstream>

#include "codec/image_decoders.h"
#include "codec/png_encoder.h"
#include "codec/premultiply.h"
#include "codec/quarter_turn.h"
#include "platform/platform.h"
#include "viewer/img/big_picture.h"
#include "viewer/img/image_compression_fixture.h"
#include "viewer/status_line.h"

namespace fs = std::filesystem;
using image_compression_fixture::ImageCompressionTest;
using image_compression_fixture::read_bytes;

namespace {

// ITU T.81 Annex K tables K.1 and K.2 in natural (row-major) order.
constexpr unsigned ANNEX_K_LUMINANCE[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned ANNEX_K_CHROMINANCE[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Turns a quality into a percentage and rounds the scaled entry to the nearest whole. At quality
// 75 the percentage is 200 - 150 = 50, so 16 becomes (800 + 50) / 100 = 8 and 99 becomes 50. At
// quality 10 it is 500, so 99 would give 495 and is held at 255, the largest value a baseline
// table can store. The lower bound of 1 avoids a zero divisor. Quality must lie between 1 and 100.
unsigned scaled(unsigned entry, int quality) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((entry * static_cast<unsigned>(scale) + 50) / 100, 1u, 255u);
}

// What the compression of the PNG at `path`, turned by `rotation`, writes, made in one go (in a
// temporary file of `folder`, removed again).
std::vector<std::uint8_t> one_shot_png(const fs::path& path, std::uint16_t rotation, const fs::path& folder) {
    auto decoded = decode_image_file(path, ImageFormat::Png);
    auto opened = platform::open_output_folder(folder, platform::FolderLink::Follow, false);
    EXPECT_TRUE(decoded.ok() && opened.ok());
    // EXPECT only records a failure, so the function still has to leave before it uses a missing
    // value.
    if (!decoded || !opened) return {};
    auto file = platform::create_new_file(opened.value());
    EXPECT_TRUE(file.ok());
    if (!file) return {};
    const PixelImage turned = quarter_turn(std::move(decoded.value()), rotation);
    // With alpha the four bytes a pixel go in as they are; an opaque picture is cut to three, and
    // the last argument of the writer must agree with that choice.
    const std::vector<std::uint8_t> rgb = turned.has_alpha ? turned.pixels : straight_rgb(turned);
    EXPECT_TRUE(write_png_file(file.value(), rgb.data(), turned.width, turned.height, turned.has_alpha).ok());
    // The bytes are read into the result while `file` is still in scope, thus before its
    // destructor runs.
    return read_bytes(file.value().path());
}

// Lists the chunk types in file order. The walk starts behind the 8-byte signature and needs 8
// more bytes, a length and a type, to go on; an empty or shorter input gives an empty list.
std::vector<std::string> png_chunks(const std::vector<std::uint8_t>& png) {
    std::vector<std::string> chunks;
    for (std::size_t i = 8; i + 8 <= png.size();) {
        const std::size_t length = (std::size_t{png[i]} << 24) | (png[i + 1] << 16) | (png[i + 2] << 8) | png[i + 3];
        chunks.emplace_back(reinterpret_cast<const char*>(png.data() + i + 4), 4);
        // Length, type and checksum take 12 bytes beside the data. IHDR has 13 bytes of data, so
        // from offset 8 the next chunk is at 8 + 12 + 13 = 33.
        i += 12 + length;
    }
    return chunks;
}

}  // namespace

// The source name ends in upper-case .JPEG, yet the copy is expected under a lower-case .jpg.
TEST_F(ImageCompressionTest, JpegIsBaselineJfif444WithScaledAnnexKTables) {
    magick("-size 64x48 plasma:fractal -seed 1 -quality 100 -sampling-factor 1x1 photo.JPEG");
    const ToolOutcome outcome = compress("photo.JPEG");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the sizes that follow are left open.
    EXPECT_EQ(outcome.message.rfind("圧縮完了: photo_compressed.jpg  ", 0), 0u) << outcome.message;
    const auto jpeg = read_bytes(dir_ / "photo_compressed.jpg");
    ASSERT_GT(jpeg.size(), 20u);

    // Markers up to the scan: APP0 only, then DQT x2, SOF0 (baseline), DHT x4, SOS.
    std::vector<int> markers;
    // Starts behind the two bytes of the SOI marker, which has no length field.
    for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
        markers.push_back(jpeg[i + 1]);
        // Behind the SOS header comes entropy-coded data, which has no segment lengths to follow.
        if (jpeg[i + 1] == 0xDA) break;
        // A segment's length counts its own two bytes but not the two of the marker. APP0 with
        // length 16 starts at 2, so the next marker is at 2 + 2 + 16 = 20.
        i += 2 + ((jpeg[i + 2] << 8) | jpeg[i + 3]);
    }
    EXPECT_EQ(markers, (std::vector<int>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    // The two marker bytes and the 16 of the segment fill offsets 2 to 19; the size check above
    // keeps this range inside the file.
    const std::vector<std::uint8_t> app0(jpeg.begin() + 2, jpeg.begin() + 20);
    EXPECT_EQ(app0, (std::vector<std::uint8_t>{0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    // The decoder reads straight from this buffer, so `jpeg` has to outlive `cinfo`.
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.image_width, 64u);
    EXPECT_EQ(cinfo.num_components, 3);
    EXPECT_FALSE(cinfo.progressive_mode);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(cinfo.comp_info[c].h_samp_factor, 1);
        EXPECT_EQ(cinfo.comp_info[c].v_samp_factor, 1);
    }
    // libjpeg keeps `quantval` in natural order, as the tables above are, so entries compare index
    // by index without a zigzag step.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(cinfo.quant_tbl_ptrs[0]->quantval[i], scaled(ANNEX_K_LUMINANCE[i], IMAGE_JPEG_QUALITY)) << i;
        EXPECT_EQ(cinfo.quant_tbl_ptrs[1]->quantval[i], scaled(ANNEX_K_CHROMINANCE[i], IMAGE_JPEG_QUALITY)) << i;
    }
    jpeg_destroy_decompress(&cinfo);
}

// Sources are stored with compression level 0, which leaves the copy room to be smaller; one that
// is not smaller would be dropped and the case would fail. Colour type 6 is RGB with alpha and 2
// is plain RGB, so grey and palette sources are expected to come out as RGB.
TEST_F(ImageCompressionTest, PngKeepsAlphaOrBecomesRgbAndCarriesNoAncillaryChunks) {
    struct Case {
        const char* source;
        const char* convert;
        int colour_type;
    };
    const Case CASES[] = {
        {"clear.png", "-size 40x30 gradient:red-blue -alpha set -channel A -evaluate set 50% +channel "
                      "-define png:compression-level=0 -set comment hello clear.png", 6},
        {"grey16.PNG", "-size 40x30 gradient:white-black -colorspace gray -depth 16 -define png:compression-level=0 "
                       "-set comment hello png:grey16.PNG", 2},
        {"palette.png", "-size 40x30 gradient:red-blue -type palette -define png:compression-level=0 PNG8:palette.png", 2},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.source);
        magick(c.convert);
        const ToolOutcome outcome = compress(c.source);
        ASSERT_TRUE(outcome.ok) << outcome.message;
        const fs::path written = dir_ / (fs::path(c.source).stem().string() + "_compressed.png");
        const auto png = read_bytes(written);
        // The signature and the whole IHDR chunk take 8 + 25 = 33 bytes. Its data starts at offset
        // 16 with four bytes each of width and height, which puts bit depth at 24, colour type at
        // 25 and interlace at 28.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], 8);              // bit depth
        EXPECT_EQ(png[25], c.colour_type);  // colour type
        EXPECT_EQ(png[28], 0);              // no interlace
        std::vector<std::string> chunks = png_chunks(png);
        // The image data may be split over several IDAT chunks in a row, which fold into one here.
        // Only neighbours are merged, so a foreign chunk between two of them would still show.
        chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const auto decoded = decode_image_file(written);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value().width, 40u);
    }
}

TEST_F(ImageCompressionTest, RotationIsWrittenIntoTheCopy) {
    // Two halves of different colour make the turn visible: columns 0 to 19 are red, 20 to 39
    // blue.
    magick("-size 40x20 xc:red -fill blue -draw 'rectangle 20,0 39,19' -define png:compression-level=0 turn.png");
    ASSERT_TRUE(compress("turn.png", 180).ok);
    auto turned = decode_image_file(dir_ / "turn_compressed.png");
    ASSERT_TRUE(turned.ok());
    // The first pixel's bytes are red, green, blue and alpha, so index 2 is blue and index 0 is
    // red.
    EXPECT_EQ(turned.value().pixels[2], 255);  // blue now on the left
    EXPECT_EQ(turned.value().pixels[0], 0);

    // Compresses the untouched source again, so the 90 degrees don't add to the 180 before; the
    // new copy takes the place of the first.
    ASSERT_TRUE(compress("turn.png", 90).ok);
    turned = decode_image_file(dir_ / "turn_compressed.png");
    ASSERT_TRUE(turned.ok());
    EXPECT_EQ(turned.value().width, 20u);
    EXPECT_EQ(turned.value().height, 40u);
    EXPECT_EQ(turned.value().pixels[0], 255);  // the left (red) column became the top row
}

TEST_F(ImageCompressionTest, ACopyThatIsNotSmallerIsDroppedAndAnExistingOutputSurvives) {
    // Saved at quality 10, the picture only grows when written again at 75.
    magick("-size 64x48 plasma:fractal -seed 2 -quality 10 keep.jpg");
    {
        // Stands for an output from an earlier run; a dropped copy must leave it byte for byte.
        std::ofstream(dir_ / "keep_compressed.jpg", std::ios::binary) << "precious";
    }
    const ToolOutcome outcome = compress("keep.jpg");
    EXPECT_FALSE(outcome.ok);
    const std::string expected_start =
        "既に十分小さいため圧縮できませんでした（" + format_file_size(fs::file_size(dir_ / "keep.jpg")) + " → ";
    // Only the text up to the arrow is fixed, because the size of the rejected copy depends on the
    // encoder.
    EXPECT_EQ(outcome.message.rfind(expected_start, 0), 0u) << outcome.message;
    const auto kept = read_bytes(dir_ / "keep_compressed.jpg");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
    EXPECT_EQ(folder(), (std::vector<std::string>{"keep.jpg", "keep_compressed.jpg"}));

    // A smaller copy replaces it.
    magick("-size 64x48 plasma:fractal -seed 2 -quality 100 keep.jpg");
    EXPECT_TRUE(compress("keep.jpg").ok);
    // The old content "precious" has 8 bytes, so a larger file shows that it was replaced.
    EXPECT_GT(fs::file_size(dir_ / "keep_compressed.jpg"), 8u);
}

// The file may have been replaced since it was loaded: the copy is judged against the source
// as it is when the tool runs, never against the size recorded at load.
TEST_F(ImageCompressionTest, TheSourceIsJudgedAsItIsOnDiskNow) {
    magick("-size 64x48 plasma:fractal -seed 2 -quality 100 large.jpg");
    magick("-size 64x48 plasma:fractal -seed 2 -quality 10 small.jpg");
    struct Case {
        const char* on_disk;
        std::uint64_t recorded_size;  // stale
        bool kept;
    };
    const Case CASES[] = {
        {"large.jpg", 1, true},             // it was tiny when loaded, it is large now
        {"small.jpg", 100'000'000, false},  // it was huge when loaded, it is small now
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.on_disk);
        // Removed first: the C++ library for Windows refuses to copy over an existing file.
        fs::remove(dir_ / "photo.jpg");
        fs::copy_file(dir_ / c.on_disk, dir_ / "photo.jpg");
        // Goes through the overload that takes a document, the only one handed a recorded size
        // that could mislead it.
        ImageDoc document;
        document.path = dir_ / "photo.jpg";
        document.file_size = c.recorded_size;
        const ToolOutcome outcome = compress_image(document);
        EXPECT_EQ(outcome.ok, c.kept) << outcome.message;
        EXPECT_EQ(fs::exists(dir_ / "photo_compressed.jpg"), c.kept);
        const std::string source_size = format_file_size(fs::file_size(dir_ / c.on_disk));
        // Success and refusal alike must report the source's present size in front of the arrow.
        EXPECT_NE(outcome.message.find(source_size + " → "), std::string::npos) << outcome.message;
        // Clears the way for the next case, which checks whether this file exists; removing a
        // missing file is no error.
        fs::remove(dir_ / "photo_compressed.jpg");
    }
}

TEST_F(ImageCompressionTest, OnlyReadableJpegAndPngSourcesAreCompressed) {
    magick("-size 8x8 xc:red notes.gif");
    {
        std::ofstream(dir_ / "README") << "text";
        // A name that is only a leading dot and letters has no extension for std::filesystem, so
        // this counts as no PNG.
        std::ofstream(dir_ / ".png") << "text";
        // Passes the check on the name and fails in the decoder, whose message quotes the first
        // two bytes, 'n' (0x6e) and 'o' (0x6f).
        std::ofstream(dir_ / "broken.jpg") << "not a jpeg at all";
    }
    struct Case {
        const char* name;
        const char* message;
    };
    const Case CASES[] = {
        {"notes.gif", "JPEG / PNG ファイルのみ圧縮できます"},
        {"README", "JPEG / PNG ファイルのみ圧縮できます"},
        {".png", "JPEG / PNG ファイルのみ圧縮できます"},
        {"broken.jpg", "JPEG decoding failed: Not a JPEG file: starts with 0x6e 0x6f"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ToolOutcome outcome = compress(c.name);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
    // Byte order puts the dot before capitals and capitals before small letters. No refusal may
    // add a file.
    EXPECT_EQ(folder(), (std::vector<std::string>{".png", "README", "broken.jpg", "notes.gif"}));
}

// The longest stems the file system allows still get their copy: the temporary's name is
// short whatever the output is called.
TEST_F(ImageCompressionTest, AStemAsLongAsTheFileSystemAllows) {
    std::string stem;
    for (int i = 0; i < 74; ++i) stem += "日";  // 222 bytes; "_compressed.png" makes 237 of 255
    // The stem is passed inside single quotes because the helper hands its arguments to the shell
    // as they stand.
    magick("-size 64x48 plasma:fractal -seed 4 '" + stem + ".png'");
    const ToolOutcome outcome = compress(stem + ".png");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_TRUE(decode_image_file(dir_ / platform::path_from_utf8(stem + "_compressed.png"), ImageFormat::Png));
    // The source and its copy, with no temporary file left beside them.
    EXPECT_EQ(folder().size(), 2u);
}

// The compression runs a band of rows a step once its picture is decoded, so a big picture
// takes many steps; its progress only grows; and the copy has the bytes the one-shot encoders
// give the same turned picture.
TEST_F(ImageCompressionTest, ABigPictureIsCompressedInManyStepsWithTheOneShotBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "the test reads files the encoder still holds open, which Windows' sharing rules refuse";
#endif
    big_picture::write_jpeg(dir_ / "photo.jpg", 1600, 1200);
    magick("-size 900x700 plasma:fractal -seed 6 -alpha set -channel A -evaluate set 60% +channel "
           "-define png:compression-level=0 clear.png");
    magick("-size 700x500 plasma:fractal -seed 7 -define png:compression-level=0 opaque.png");
    struct Case {
        const char* source;
        std::uint16_t rotation;
        const char* output;
        std::uint32_t turned_width, turned_height;
    };
    const Case CASES[] = {
        {"photo.jpg", 0, "photo_compressed.jpg", 1600, 1200},
        {"photo.jpg", 90, "photo_compressed.jpg", 1200, 1600},
        {"clear.png", 270, "clear_compressed.png", 700, 900},
        {"opaque.png", 180, "opaque_compressed.png", 700, 500},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.source << " turned " << c.rotation);
        // The expected bytes come from the encoder that belongs to the source's format, given the
        // same rotation as the stepped work.
        const std::vector<std::uint8_t> expected = std::string_view(c.source).ends_with(".jpg")
                                                       ? big_picture::one_shot_jpeg(dir_ / c.source, c.rotation)
                                                       : one_shot_png(dir_ / c.source, c.rotation, dir_);
        const auto work = start_image_compression(dir_ / c.source, c.rotation);
        std::optional<ToolOutcome> outcome;
        std::uint64_t last = 0;
        std::uint32_t encoding_steps = 0;
        // An empty optional means there is more to do. With 0.0 each encoding call is expected to
        // finish a single band, on which the count below rests.
        while (!(outcome = work->step(0.0))) {
            const std::uint64_t done = work->progress().done;
            EXPECT_GE(done, last);
            last = done;
            // The first half of the units belongs to decoding, so only calls that end beyond it
            // have encoded rows.
            if (done > WORK_UNITS / 2) ++encoding_steps;
        }
        ASSERT_TRUE(outcome->ok) << outcome->message;
        const std::uint32_t rows = image_encode_band_rows(c.turned_width);
        // Rounds up, so a shorter last band counts too: at 100 rows a band, 1200 rows give 1299 /
        // 100 = 12 bands and 11 counted steps, while 1201 rows give 13 bands. Width and height are
        // those after the turn, because the bands are cut from the turned picture.
        const std::uint32_t bands = (c.turned_height + rows - 1) / rows;
        EXPECT_EQ(encoding_steps, bands - 1);  // the last band's step returns the outcome
        EXPECT_EQ(read_bytes(dir_ / c.output), expected);
        // Both photo cases write to this name, so the second must not find the first one's copy.
        fs::remove(dir_ / c.output);
    }
}

// Stopped while decoding, or half way through the encode (when its temporary file exists), or
// dropped unfinished as when the window closes: nothing is left in the folder.
TEST_F(ImageCompressionTest, AStoppedCompressionLeavesNothingBehind) {
    big_picture::write_jpeg(dir_ / "photo.jpg", 1600, 1200);
    magick("-size 700x500 plasma:fractal -seed 7 -define png:compression-level=0 opaque.png");
    const std::vector<std::string> before = folder();
    struct Case {
        const char* source;
        bool encoding;  // stopped once the encode has begun
        bool dropped;   // destroyed without a cancel
    };
    const Case CASES[] = {
        {"photo.jpg", false, false}, {"photo.jpg", true, false}, {"opaque.png", true, false}, {"opaque.png", true, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.source << (c.encoding ? " encoding" : " decoding") << (c.dropped ? " dropped" : ""));
        auto work = start_image_compression(dir_ / c.source, 90);
        // Steps until progress passes the half that decoding takes. The other case skips this and
        // is cancelled before its first step.
        if (c.encoding) {
            while (work->progress().done <= WORK_UNITS / 2) ASSERT_FALSE(work->step(0.0).has_value());
            EXPECT_EQ(folder().size(), before.size() + 1);  // the temporary copy
        }
        if (!c.dropped) work->cancel();
        // Destroys the work before the folder is listed, so the dropped case depends on the
        // destructor alone to remove the temporary file.
        work.reset();
        EXPECT_EQ(folder(), before);
    }
}

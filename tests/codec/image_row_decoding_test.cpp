// The row decoders behind a picture shown before it is whole: libjpeg's reduced decodes, the
// first scans of a progressive JPEG, rows read a band at a time, and stops asked for while the
// decoder works without reading. Fixtures are made by ImageMagick; libjpeg-turbo's own djpeg is
// the reference for the reduced sizes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "codec/image_decoders.h"
#include "codec/jpeg_decoder.h"
#include "codec/png_decoder.h"
#include "codec/premultiply.h"
#include "shell_command.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A source over bytes in memory that the test can tell to stop at any moment.
class StoppableSource final : public ByteSource {
public:
    explicit StoppableSource(const std::vector<std::uint8_t>& bytes) : inner_(bytes.data(), bytes.size()) {}
    std::size_t read(std::uint8_t* out, std::size_t count) override { return inner_.read(out, count); }
    bool seek(std::uint64_t offset) override { return inner_.seek(offset); }
    std::uint64_t position() const override { return inner_.position(); }
    std::uint64_t size() const override { return inner_.size(); }
    bool cancelled() const override { return stopped; }

    bool stopped = false;

private:
    MemorySource inner_;
};

class ImageRowDecodingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_.emplace("img-rows");
        // Odd sides, so that every reduction rounds up.
        magick("-size 203x157 plasma:fractal -seed 5 -quality 92 photo.jpg");
        magick("photo.jpg -interlace JPEG progressive.jpg");
        magick("photo.jpg \\( -size 203x157 gradient: \\) -alpha off -compose CopyOpacity -composite "
               "-define png:color-type=6 alpha.png");
        magick("photo.jpg -depth 16 deep.png");
        magick("photo.jpg photo.png");
        magick("photo.jpg -interlace PNG interlaced.png");
        magick("-size 40x30 plasma:fractal -seed 2 -interlace JPEG small_progressive.jpg");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static void magick(const std::string& arguments) {
        const std::string command = "cd " + shell_command::quoted(folder_->path()) + " && convert " + arguments + " 2>&1";
        ASSERT_EQ(shell_command::run(command), 0) << command;
    }
    static fs::path path(const std::string& name) { return folder_->path() / name; }

    // djpeg's binary PPM of `name` at 1 / scale: width, height and RGB rows.
    static std::optional<PixelImage> djpeg(const std::string& name, unsigned scale) {
        const fs::path out = path(name + ".ppm");
        const std::string command = "djpeg -scale 1/" + std::to_string(scale) + " -ppm -outfile " +
                                    shell_command::quoted(out) + " " + shell_command::quoted(path(name));
        if (shell_command::run(command) != 0) return std::nullopt;
        const std::vector<std::uint8_t> ppm = read_bytes(out);
        std::istringstream header(std::string(ppm.begin(), ppm.begin() + std::min<std::size_t>(ppm.size(), 64)));
        std::string magic;
        unsigned width = 0, height = 0, max = 0;
        header >> magic >> width >> height >> max;
        const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
        if (magic != "P6" || ppm.size() != start + std::size_t{width} * height * 3) return std::nullopt;
        PixelImage image{width, height, std::vector<std::uint8_t>(ppm.begin() + static_cast<long>(start), ppm.end())};
        return image;
    }

    static inline std::optional<TempFolder> folder_;
};

}  // namespace

// A reduced decode is libjpeg's own: the sides rounded up, the pixels those of djpeg -scale.
TEST_F(ImageRowDecodingTest, ReducedJpegDecodesAreDjpegsScaledPictures) {
    struct Case {
        const char* name;
        unsigned scale;
        std::uint32_t width, height;
    };
    const Case CASES[] = {
        {"photo.jpg", 1, 203, 157},      {"photo.jpg", 2, 102, 79},       {"photo.jpg", 4, 51, 40},
        {"photo.jpg", 8, 26, 20},        {"progressive.jpg", 2, 102, 79}, {"progressive.jpg", 8, 26, 20},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.name << " at 1/" << c.scale);
        const std::vector<std::uint8_t> bytes = read_bytes(path(c.name));
        MemorySource source(bytes.data(), bytes.size());
        const auto decoded = decode_jpeg(source, c.scale);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded.value().width, c.width);
        EXPECT_EQ(decoded.value().height, c.height);
        EXPECT_EQ(jpeg_scaled_side(203, c.scale), c.width);
        const auto reference = djpeg(c.name, c.scale);
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(straight_rgb(decoded.value()), reference->pixels);
    }
}

// The first scans of a progressive file hold every block's DC: the eighth-size picture, read
// from a small part of the file. A sequential file has no such scans.
TEST_F(ImageRowDecodingTest, AProgressiveJpegsFirstScansGiveItsEighthSizePicture) {
    const std::vector<std::uint8_t> bytes = read_bytes(path("progressive.jpg"));
    MemorySource source(bytes.data(), bytes.size());
    auto opened = JpegRowDecoder::open(source);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_TRUE(opened.value().progressive());
    // Three components at full size (ImageMagick keeps chroma whole at this quality), 26 x 20
    // blocks each, 64 coefficients of 2 bytes a block.
    EXPECT_EQ(opened.value().coefficient_bytes(), 3u * 26 * 20 * 128);
    const auto first = read_jpeg_first_scans(opened.value());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_LT(source.position(), bytes.size() / 2);
    const auto reference = djpeg("progressive.jpg", 8);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(first.value().width, reference->width);
    ASSERT_EQ(first.value().height, reference->height);
    // Only the DC's last refinement bit may be missing.
    const std::vector<std::uint8_t> rgb = straight_rgb(first.value());
    int worst = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) worst = std::max(worst, std::abs(rgb[i] - reference->pixels[i]));
    EXPECT_LE(worst, 12);

    const std::vector<std::uint8_t> sequential = read_bytes(path("photo.jpg"));
    MemorySource sequential_source(sequential.data(), sequential.size());
    auto plain = JpegRowDecoder::open(sequential_source);
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain.value().progressive());
    EXPECT_FALSE(read_jpeg_first_scans(plain.value()).ok());
}

// Rows read a band at a time, whatever the band, are the whole decode's rows; an interlaced PNG
// is only ever read whole.
TEST_F(ImageRowDecodingTest, RowsReadInBandsAreTheWholeDecodesRows) {
    struct Case {
        const char* name;
        std::uint32_t band;
    };
    const Case CASES[] = {{"photo.jpg", 1},  {"photo.jpg", 7},  {"progressive.jpg", 16}, {"photo.jpg", 157},
                          {"alpha.png", 1},  {"alpha.png", 10}, {"deep.png", 64}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.name << " in bands of " << c.band);
        const auto whole = decode_image_file(path(c.name));
        ASSERT_TRUE(whole.ok()) << whole.error();
        const std::vector<std::uint8_t> bytes = read_bytes(path(c.name));
        MemorySource source(bytes.data(), bytes.size());
        std::vector<std::uint8_t> pixels(whole.value().pixels.size());
        const std::size_t stride = std::size_t{whole.value().width} * 4;
        const bool jpeg = std::string(c.name).ends_with(".jpg");
        std::optional<JpegRowDecoder> jpeg_rows;
        std::optional<PngRowDecoder> png_rows;
        if (jpeg) {
            auto opened = JpegRowDecoder::open(source);
            ASSERT_TRUE(opened.ok());
            jpeg_rows.emplace(std::move(opened).value());
            ASSERT_TRUE(jpeg_rows->start(1).ok());
        } else {
            auto opened = PngRowDecoder::open(source);
            ASSERT_TRUE(opened.ok());
            png_rows.emplace(std::move(opened).value());
        }
        for (std::uint32_t row = 0; row < whole.value().height; row += c.band) {
            const Status read = jpeg ? jpeg_rows->read_rows(pixels.data() + stride * row, stride, c.band)
                                     : png_rows->read_rows(pixels.data() + stride * row, stride, c.band);
            ASSERT_TRUE(read.ok()) << read.error();
        }
        EXPECT_EQ(jpeg ? jpeg_rows->rows_read() : png_rows->rows_read(), whole.value().height);
        EXPECT_EQ(pixels, whole.value().pixels);
    }

    const std::vector<std::uint8_t> bytes = read_bytes(path("interlaced.png"));
    MemorySource source(bytes.data(), bytes.size());
    auto interlaced = PngRowDecoder::open(source);
    ASSERT_TRUE(interlaced.ok());
    EXPECT_TRUE(interlaced.value().interlaced());
    std::vector<std::uint8_t> row(203 * 4);
    EXPECT_FALSE(interlaced.value().read_rows(row.data(), row.size(), 1).ok());
    const auto whole = read_png_image(interlaced.value());
    ASSERT_TRUE(whole.ok());
    const auto plain = decode_image_file(path("photo.png"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(whole.value().pixels, plain.value().pixels);
}

// A progressive file's data is all read before its rows are made, and a small one fits in a
// single read: a stop asked for after that still ends the decode, at libjpeg's next progress
// call, and the first-scans loop checks it between scans.
TEST_F(ImageRowDecodingTest, AStopEndsAJpegDecodeThatReadsNoMore) {
    const std::vector<std::uint8_t> bytes = read_bytes(path("small_progressive.jpg"));
    ASSERT_LT(bytes.size(), FILE_READ_BUFFER_BYTES);
    struct Case {
        const char* name;
        bool first_scans;
    };
    const Case CASES[] = {{"whole", false}, {"first scans", true}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        StoppableSource source(bytes);
        auto opened = JpegRowDecoder::open(source);
        ASSERT_TRUE(opened.ok()) << opened.error();
        JpegRowDecoder& decoder = opened.value();
        if (c.first_scans) {
            source.stopped = true;
            const Status started = decoder.start_from_first_scans();
            ASSERT_FALSE(started.ok());
            EXPECT_NE(started.error().find("the decode was stopped"), std::string::npos) << started.error();
            continue;
        }
        ASSERT_TRUE(decoder.start(1).ok());
        EXPECT_EQ(source.position(), bytes.size());
        source.stopped = true;
        std::vector<std::uint8_t> pixels(std::size_t{decoder.output_width()} * decoder.output_height() * 4);
        const Status read = decoder.read_rows(pixels.data(), std::size_t{decoder.output_width()} * 4, decoder.output_height());
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().find("the decode was stopped"), std::string::npos) << read.error();
    }
}

// Premultiplied a band at a time, a picture has premultiply()'s bytes.
TEST_F(ImageRowDecodingTest, BandsPremultipliedInTurnAreTheWholePremultiply) {
    const auto straight = decode_image_file(path("alpha.png"));
    ASSERT_TRUE(straight.ok());
    ASSERT_TRUE(straight.value().has_alpha);
    PixelImage bands = straight.value();
    const std::size_t band = std::size_t{bands.width} * 4 * 10;
    for (std::size_t at = 0; at < bands.pixels.size(); at += band)
        premultiply_pixels(bands.pixels.data() + at, std::min(band, bands.pixels.size() - at));
    EXPECT_EQ(bands.pixels, premultiply(straight.value()).pixels);
    EXPECT_NE(bands.pixels, straight.value().pixels);
}

// Every supported format and its main variants, made at test time by ImageMagick, decoded
// by the real loaders; then the failures the viewer must report instead of crashing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "codec/image_decoders.h"
#include "codec/premultiply.h"
#include "document/document.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "shell_command.h"
#include "temp_folder.h"
#include "viewer/img/image_loader.h"

namespace fs = std::filesystem;

namespace {

// Channels are int rather than bytes, so a failed expectation prints numbers and not characters.
struct Rgba {
    int r, g, b, a;
};

// Every test here shares one folder, so a file written by one test is still there for the next.
// New tests need output names that do not collide with base.png, alpha.png or another test's
// files.
class ImageDecodingTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. The order matters: alpha.png is built from
    // base.png, and both need the folder to exist.
    static void SetUpTestSuite() {
        folder_.emplace("img");
        dir_ = folder_->path();
        // 16 x 12: left half red, right half blue; the alpha source also has a clear bottom row.
        magick("-size 16x12 xc:red -fill blue -draw 'rectangle 8,0 15,11' base.png");
        // The mask is 11 white rows with one black row appended, 16 x 12 in total. CopyOpacity
        // turns its brightness into alpha, so rows 0 to 10 stay opaque and row 11 becomes
        // transparent.
        magick("base.png \\( -size 16x11 xc:white -size 16x1 xc:black -append \\) -alpha off -compose CopyOpacity "
               "-composite alpha.png");
        // The second animation frame is blue all over. A decoder that returned it instead of the
        // first frame would show blue at the left test point, where red is expected.
        magick("-size 16x12 xc:blue frame2.png");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static void magick(const std::string& arguments) {
        // The command changes into the test folder first, so the arguments can use bare file
        // names.
        const std::string command = "cd " + shell_command::quoted(dir_) + " && convert " + arguments + " 2>&1";
        // A fatal assertion in a helper returns from the helper only. After a failed conversion
        // the calling test carries on, and usually fails again at the file that was not made.
        ASSERT_EQ(shell_command::run(command), 0) << command;
    }
    static fs::path path(const std::string& name) { return dir_ / name; }
    static void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> read(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // The optional delays creating the folder until suite setup and lets teardown destroy it at a
    // known moment. Both members are static because the suite-level hooks are.
    static inline std::optional<TempFolder> folder_;
    static inline fs::path dir_;
};

Rgba pixel_at(const PixelImage& image, std::uint32_t x, std::uint32_t y) {
    // Pixels are four bytes each, row after row without padding. In a 16-pixel-wide image, (13, 2)
    // starts at byte (2 * 16 + 13) * 4 = 180. The coordinates are not checked, so callers assert
    // the size first.
    const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

void expect_near(Rgba actual, Rgba expected, int tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// The bitwise CRC-32 that PNG chunks use, starting from all ones and inverted at the end.
std::uint32_t png_crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A PNG of only a signature and an IHDR (with a correct CRC) claiming the given size.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height) {
    // The eight signature bytes, then the chunk length 13 in big-endian order, then the chunk
    // type.
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG integers are big-endian, so the highest byte goes first: 60000 is 0xEA60 and is written
    // as 00 00 EA 60.
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(value >> shift));
    // Eight bits a channel, colour type 6 (RGBA), then the standard compression and filter methods
    // and no interlacing.
    for (const std::uint8_t b : {8, 6, 0, 0, 0}) png.push_back(b);
    // The checksum covers the chunk type and its data but not the length field. It therefore
    // starts at byte 12 and spans 4 + 13 = 17 bytes.
    const std::uint32_t crc = png_crc(png.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
    return png;
}

}  // namespace

TEST_F(ImageDecodingTest, DecodesEveryFormatAndVariant) {
    const Rgba RED{255, 0, 0, 255}, BLUE{0, 0, 255, 255}, CLEAR{0, 0, 0, 0};
    // 0.2126 * 255 is about 54 and 0.0722 * 255 about 18. The grey cases still allow a small
    // tolerance for rounding in the conversion.
    const Rgba GREY_RED{54, 54, 54, 255}, GREY_BLUE{18, 18, 18, 255};  // Rec. 709 luma of pure red and blue
    struct Case {
        // Must match the output file in the arguments below, since this is the path the loop
        // decodes.
        const char* name;
        const char* convert;  // ImageMagick arguments that write `name`
        // Both points lie several pixels away from the colour edge between x = 7 and x = 8, which
        // limits how much the blur of a lossy codec can affect them.
        Rgba left, right;     // pixels (2, 2) and (13, 2)
        // Largest accepted difference per channel: 0 where the colours must survive exactly, more
        // for lossy codecs and grey conversion.
        int tolerance;
        bool alpha_row = false;  // the bottom row is transparent
    };
    // Order matters around alpha.png: its case writes a copy and moves it over the source, and the
    // later transparent cases convert that rewritten file. In mono.bmp both red and blue are
    // darker than the 50% threshold, so the whole picture is expected to be black. The upper-case
    // extension of photo.JPG is deliberate input too.
    const Case CASES[] = {
        {"rgb.png", "base.png -define png:color-type=2 rgb.png", RED, BLUE, 0},
        {"palette.png", "base.png -type palette PNG8:palette.png", RED, BLUE, 0},
        {"grey.png", "base.png -colorspace gray -define png:color-type=0 grey.png", GREY_RED, GREY_BLUE, 2},
        {"deep.png", "base.png -depth 16 -define png:color-type=2 deep.png", RED, BLUE, 0},
        {"deep_grey.png", "base.png -colorspace gray -depth 16 deep_grey.png", GREY_RED, GREY_BLUE, 2},
        {"alpha.png", "alpha.png -define png:color-type=6 alpha_copy.png && mv alpha_copy.png alpha.png", RED, BLUE, 0, true},
        {"interlaced.png", "base.png -interlace PNG interlaced.png", RED, BLUE, 0},
        {"photo.JPG", "base.png -quality 95 photo.JPG", RED, BLUE, 12},
        {"progressive.jpeg", "base.png -interlace JPEG progressive.jpeg", RED, BLUE, 20},
        {"grey.jfif", "base.png -colorspace gray jpg:grey.jfif", GREY_RED, GREY_BLUE, 8},
        {"cmyk.jpg", "base.png -colorspace CMYK cmyk.jpg", RED, BLUE, 20},
        {"plain.gif", "base.png plain.gif", RED, BLUE, 0},
        {"clear.gif", "alpha.png clear.gif", RED, BLUE, 0, true},
        {"animated.gif", "-delay 10 base.png frame2.png animated.gif", RED, BLUE, 0},
        {"interlaced.gif", "base.png -interlace GIF interlaced.gif", RED, BLUE, 0},
        {"lossy.webp", "base.png -quality 90 lossy.webp", RED, BLUE, 30},
        {"lossless.webp", "alpha.png -define webp:lossless=true lossless.webp", RED, BLUE, 0, true},
        {"animated.webp", "-delay 10 base.png frame2.png -define webp:lossless=true animated.webp", RED, BLUE, 0},
        {"rgb.tif", "base.png rgb.tif", RED, BLUE, 0},
        {"deep.tiff", "base.png -depth 16 deep.tiff", RED, BLUE, 0},
        {"grey.tif", "base.png -colorspace gray grey.tif", GREY_RED, GREY_BLUE, 2},
        {"alpha.tif", "alpha.png alpha.tif", RED, BLUE, 0, true},
        {"palette.tif", "base.png -type palette palette.tif", RED, BLUE, 0},
        {"lzw.tif", "base.png -compress LZW lzw.tif", RED, BLUE, 0},
        {"rgb24.bmp", "base.png -type truecolor BMP3:rgb24.bmp", RED, BLUE, 0},
        {"argb32.bmp", "alpha.png -define bmp:format=bmp4 argb32.bmp", RED, BLUE, 0, true},
        {"rgb565.bmp", "base.png -define bmp:subtype=RGB565 rgb565.bmp", RED, BLUE, 0},
        {"palette8.bmp", "base.png -type palette BMP3:palette8.bmp", RED, BLUE, 0},
        {"mono.bmp", "base.png -threshold 50% -monochrome BMP3:mono.bmp", {0, 0, 0, 255}, {0, 0, 0, 255}, 0},
        {"rle8.bmp", "base.png -type palette -compress RLE BMP3:rle8.bmp", RED, BLUE, 0},
        {"os2.bmp", "base.png -type palette BMP2:os2.bmp", RED, BLUE, 0},
        {"dib.ico", "base.png dib.ico", RED, BLUE, 0},
        {"sizes.ico", "base.png -define icon:auto-resize=32,16 sizes.ico", RED, BLUE, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        magick(c.convert);
        const auto decoded = decode_image_file(path(c.name));
        // Stops the whole test at the first file that does not decode, because value() below needs
        // a successful result.
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        const PixelImage& image = decoded.value();
        const bool big = std::string(c.name) == "sizes.ico";
        // The size is asserted before any pixel is read, which keeps the unchecked offsets in
        // pixel_at inside the buffer.
        ASSERT_EQ(image.width, big ? 32u : 16u);
        ASSERT_EQ(image.height, big ? 32u : 12u);
        if (big) continue;  // resampled by ImageMagick; the size shows the largest entry was taken
        expect_near(pixel_at(image, 2, 2), c.left, c.tolerance);
        expect_near(pixel_at(image, 13, 2), c.right, c.tolerance);
        if (c.alpha_row) {
            EXPECT_TRUE(image.has_alpha);
            // Row 11 is the transparent one. Only its alpha is compared, as the colour beneath it
            // may differ between formats.
            EXPECT_EQ(pixel_at(image, 5, 11).a, 0);
        }
    }
    (void)CLEAR;
}

TEST_F(ImageDecodingTest, PngInsideIcoAndItsAlpha) {
    // ImageMagick stores 256 x 256 entries as PNG.
    magick("-size 256x256 xc:none -fill lime -draw 'rectangle 0,0 99,255' big.png");
    // The icon holds two sizes. A directory entry stores its width in one byte, with 0 standing
    // for 256, so a loader that compared the raw bytes would pick the 16-pixel entry and fail the
    // width check below.
    magick("big.png -define icon:auto-resize=256,16 png.ico");
    const auto bytes = read("png.ico");
    // The icon header takes 6 bytes and two directory entries take 32, so more than 40 bytes means
    // that image data follows the directory.
    ASSERT_GT(bytes.size(), 40u);
    const auto decoded = decode_image_file(path("png.ico"));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().width, 256u);
    expect_near(pixel_at(decoded.value(), 10, 10), Rgba{0, 255, 0, 255}, 0);
    // The green rectangle ends at x = 99, so x = 200 is in the transparent background.
    EXPECT_EQ(pixel_at(decoded.value(), 200, 10).a, 0);
}

TEST_F(ImageDecodingTest, LoadedDocumentIsPremultipliedAndUploadedAsImg) {
    magick("-size 4x1 xc:'rgba(255,0,0,0.5)' -define png:color-type=6 half.png");
    RecordingTextureStore store;
    Document document = document_from(load_image_document(path("half.png"), store));
    // The message is built only if the assertion fails, so ErrorDoc is not requested from a
    // document that holds an image.
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(document)) << std::get<ErrorDoc>(document).message;
    const ImageDoc& image = std::get<ImageDoc>(document);
    // The expected red is computed from the alpha that was actually loaded, because one half may
    // be stored as 127 or 128.
    EXPECT_EQ(image.image.pixels[0], premultiply_srgb(image.image.pixels[3], 255));
    // Without this check, a file loaded as fully opaque would pass the comparison above with 255
    // on both sides.
    EXPECT_LT(image.image.pixels[0], 255);
    EXPECT_EQ(image.zoom, -1.0f);
    EXPECT_EQ(image.rotation, 0);
    EXPECT_EQ(image.file_size, fs::file_size(path("half.png")));
    ASSERT_EQ(store.uploads.size(), 1u);
    EXPECT_EQ(store.uploads[0].name, "img");

    // A picture wider than the largest texture comes in tiles.
    magick("-size 300x20 xc:green wide.png");
    // The limit has to be lowered before the load that should split. 300 pixels at 128 a tile make
    // 128 + 128 + 44, hence three tiles; the height of 20 needs only one row of them.
    store.max_size = 128;
    Document wide = document_from(load_image_document(path("wide.png"), store));
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(wide));
    EXPECT_EQ(std::get<ImageDoc>(wide).texture.tiles.size(), 3u);
    // Tiling must not change the size the picture is shown at.
    EXPECT_EQ(std::get<ImageDoc>(wide).display_width, 300.0f);
}

TEST_F(ImageDecodingTest, FailuresAreClearMessages) {
    magick("base.png real.jpg");
    magick("base.png real.png");
    magick("base.png real.gif");
    magick("base.png real.webp");
    magick("base.png real.tif");
    const auto jpeg = read("real.jpg");
    const auto png = read("real.png");
    write("text.dat", {'h', 'e', 'l', 'l', 'o', '\n'});
    write("textnoext", {'h', 'e', 'l', 'l', 'o', '\n'});
    write("wave.dat", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});  // sniffed as an image, is none
    write("text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
    // The first half keeps the signature and header, so the failure has to come from the missing
    // image data.
    write("short.png", std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    // Removes the tail, including the end-of-image marker.
    write("short.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() - 40)));
    // 60000 * 60000 pixels at 4 bytes are 14,400,000,000 bytes, or 13732.9 MiB. The file holds no
    // pixel data, so the expected message has to come from the header alone.
    write("huge.png", png_header_only(60000, 60000));
    // The same JPEG claiming 60000 x 60000 in its frame header.
    auto huge_jpeg = jpeg;
    // The search starts after the two-byte start marker, and its bound keeps the highest index
    // written, i + 8, inside the file.
    for (std::size_t i = 2; i + 9 < huge_jpeg.size(); ++i)
        if (huge_jpeg[i] == 0xFF && huge_jpeg[i + 1] == 0xC0) {
            // After the marker come two length bytes and one precision byte, then height and width
            // in big-endian order. 60000 is 0xEA60, so EA comes first in each pair.
            huge_jpeg[i + 5] = 0xEA, huge_jpeg[i + 6] = 0x60, huge_jpeg[i + 7] = 0xEA, huge_jpeg[i + 8] = 0x60;
            break;
        }
    write("huge.jpg", huge_jpeg);
    auto huge_gif = read("real.gif");
    // GIF stores its sizes low byte first, right after the six-byte signature, so the byte order
    // is the reverse of the JPEG case.
    huge_gif[6] = 0x60, huge_gif[7] = 0xEA, huge_gif[8] = 0x60, huge_gif[9] = 0xEA;  // logical screen 60000 x 60000
    write("huge.gif", huge_gif);
    // These bytes match no known signature, so the extension picks the codec and each message must
    // name that codec.
    for (const char* name : {"garbage.gif", "garbage.webp", "garbage.tif", "garbage.bmp", "garbage.ico", "garbage.jpg"})
        write(name, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    auto short_gif = read("real.gif");
    short_gif.resize(short_gif.size() / 2);
    write("short.gif", short_gif);
    auto short_webp = read("real.webp");
    short_webp.resize(short_webp.size() / 2);
    write("short.webp", short_webp);
    auto short_tif = read("real.tif");
    short_tif.resize(short_tif.size() / 2);
    write("short.tif", short_tif);

    struct Case {
        const char* name;
        // A std::string because one expected text is built at run time from the operating system's
        // own message.
        std::string message_part;
    };
    // Entries that give only the codec's prefix accept whatever detail follows it.
    const Case CASES[] = {
        {"text.dat", "Unsupported image format: .dat"},
        {"wave.dat", "Unsupported image format: .dat"},
        {"textnoext", "Unsupported image format: the file name has no extension"},
        {"missing.png", platform::os_error_text(2)},  // ENOENT, and ERROR_FILE_NOT_FOUND on Windows
        {"text.png", "PNG decoding failed: Not a PNG file"},
        {"short.png", "PNG decoding failed: the file ends before the image data does"},
        {"short.jpg", "JPEG decoding failed"},
        {"huge.png", "60000x60000 pixels need 13732.9 MiB, over the 512 MiB limit"},
        {"huge.jpg", "over the 512 MiB limit"},
        {"huge.gif", "over the 512 MiB limit"},
        {"garbage.gif", "GIF decoding failed"},
        {"garbage.webp", "WebP decoding failed"},
        {"garbage.tif", "TIFF decoding failed"},
        {"garbage.bmp", "BMP decoding failed: the file is not a BMP image"},
        {"garbage.ico", "ICO decoding failed"},
        {"garbage.jpg", "JPEG decoding failed: Not a JPEG file"},
        {"short.gif", "GIF decoding failed"},
        {"short.webp", "WebP decoding failed"},
        {"short.tif", "TIFF decoding failed"},
    };
    // One store serves all the cases, so the check after the loop proves that no failed load
    // uploaded a texture.
    RecordingTextureStore store;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Document document = document_from(load_image_document(path(c.name), store));
        ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
        EXPECT_NE(std::get<ErrorDoc>(document).message.find(c.message_part), std::string::npos)
            << std::get<ErrorDoc>(document).message;
    }
    EXPECT_TRUE(store.uploads.empty());
}

// Sniffing sends files with any name here, and renamed files carry the wrong extension: the
// signature picks the codec, the extension only when the bytes name no format.
TEST_F(ImageDecodingTest, TheSignatureChoosesTheCodec) {
    // The sources carry their true extension because ImageMagick chooses the output format from
    // it.
    for (const char* format : {"jpg", "png", "gif", "webp", "tif", "bmp", "ico"})
        magick(std::string("base.png sig.") + format);
    // A big-endian TIFF starts with MM instead of II, so it needs a signature match of its own.
    magick("base.png -define tiff:endian=msb sig_msb.tif");
    struct Case {
        const char* source;
        const char* name;
    };
    const Case CASES[] = {
        {"sig.jpg", "photo.dat"},   {"sig.jpg", "noext"},       {"sig.jpg", "photo.jfif"},
        {"sig.jpg", "photo.png"},   {"sig.png", "image.jpg"},   {"sig.gif", "anim.webp"},
        {"sig.webp", "pic.gif"},    {"sig.tif", "scan.bmp"},    {"sig_msb.tif", "scan.dat"},
        {"sig.bmp", "bitmap.ico"},  {"sig.ico", "icon.png"},    {"sig.png", "icon.ico"},
    };
    RecordingTextureStore store;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        fs::copy_file(path(c.source), path(c.name), fs::copy_options::overwrite_existing);
        const Document document = document_from(load_image_document(path(c.name), store));
        ASSERT_TRUE(std::holds_alternative<ImageDoc>(document)) << std::get<ErrorDoc>(document).message;
        EXPECT_EQ(std::get<ImageDoc>(document).image.width, 16u);
        EXPECT_EQ(std::get<ImageDoc>(document).image.height, 12u);
        // Removes the misnamed copy so that it does not stay in the folder the other tests share.
        fs::remove(path(c.name));
    }
}

// Needs no fixture, as the signature check works on bytes in memory.
TEST(ImageSignature, WeakMagicNeedsItsHeader) {
    struct Case {
        const char* name;
        // The table uses sv literals because they keep embedded zero bytes; a view made from a
        // plain C string would end at the first one.
        std::string_view bytes;
        std::optional<ImageFormat> expected;
    };
    using namespace std::string_view_literals;
    // A bitmap needs its info header size at offset 14: the full case holds 0x28 (40) in bytes 14
    // to 17, while the cut case ends after byte 14. An icon needs type 1 and a non-zero count, so
    // type 2 and a count of 0 are both refused. For RIFF, bytes 8 to 11 decide between WAVE and
    // WEBP. The plus sign is 0x2B, or 43, the version number of BigTIFF.
    const Case CASES[] = {
        {"text that starts with BM", "BMW owners club\n"sv, std::nullopt},
        {"BM and an info header", "BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0"sv, ImageFormat::Bmp},
        {"BM cut before its header size", "BM\0\0\0\0\0\0\0\0\0\0\0\0\x28"sv, std::nullopt},
        {"icon directory with one entry", "\0\0\1\0\1\0"sv, ImageFormat::Ico},
        {"icon directory with no entry", "\0\0\1\0\0\0"sv, std::nullopt},
        {"cursor directory", "\0\0\2\0\1\0"sv, std::nullopt},
        {"RIFF that is a WAVE", "RIFF\4\0\0\0WAVEfmt "sv, std::nullopt},
        {"RIFF that is a WebP", "RIFF\4\0\0\0WEBPVP8 "sv, ImageFormat::Webp},
        {"GIF8 without its version", "GIF8"sv, std::nullopt},
        {"three bytes of JPEG", "\xFF\xD8\xFF"sv, ImageFormat::Jpeg},
        {"PNG cut inside its signature", "\x89PNG\r\n"sv, std::nullopt},
        {"big-endian BigTIFF", "MM\0+"sv, ImageFormat::Tiff},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_format_for_signature(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.expected);
    }
}

// A decode on a worker thread reports the bytes it has read, and once cancelled it fails at
// its next read instead of decoding the rest.
TEST_F(ImageDecodingTest, AWatchedDecodeReportsProgressAndStopsWhenCancelled) {
    magick("-size 400x300 plasma:fractal -seed 4 -quality 95 big.jpg");
    magick("-size 400x300 plasma:fractal -seed 4 big.png");
    for (const char* name : {"big.jpg", "big.png"}) {
        SCOPED_TRACE(name);
        // A new signal for each file, so progress from the first cannot satisfy the check for the
        // second.
        WorkSignal watched;
        const auto decoded = decode_image_file(path(name), WorkPass(watched));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        // Half the scale is a loose lower bound, which avoids depending on exactly when the last
        // read is reported.
        EXPECT_GT(watched.done(), WORK_UNITS / 2);
        WorkSignal stopped;
        // Cancelling before the decode starts keeps the outcome independent of thread timing.
        stopped.cancel();
        EXPECT_FALSE(decode_image_file(path(name), WorkPass(stopped)).ok());
    }
}

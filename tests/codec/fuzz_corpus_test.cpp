// Replays the fuzzing seed corpus and every input the fuzzers ever crashed on (fuzz/crashes,
// kept once fixed) through the decoders: each must end in an image or an error value.

#include <gtest/gtest.h>

#include <fstream>

#include "codec/image_decoders.h"
#include "codec/jpeg_decoder.h"

namespace fs = std::filesystem;

TEST(FuzzCorpus, EverySavedInputDecodesOrFailsCleanly) {
    const fs::path fuzz = fs::path(BRISKLET_TEST_DATA).parent_path().parent_path() / "fuzz";
    struct Folder {
        const char* name;
        ImageFormat format;
    };
    const Folder FOLDERS[] = {{"bmp", ImageFormat::Bmp},   {"ico", ImageFormat::Ico},   {"jpeg", ImageFormat::Jpeg},
                              {"png", ImageFormat::Png},   {"gif", ImageFormat::Gif},   {"webp", ImageFormat::Webp},
                              {"tiff", ImageFormat::Tiff}};
    std::size_t replayed = 0, decoded = 0;
    for (const char* kind : {"corpus", "crashes"}) {
        for (const Folder& folder : FOLDERS) {
            const fs::path dir = fuzz / kind / folder.name;
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
                MemorySource source(bytes.data(), bytes.size());
                const auto image = decode_image(source, folder.format);
                if (image.ok()) {
                    ++decoded;
                    EXPECT_EQ(image.value().pixels.size(), std::size_t{image.value().width} * image.value().height * 4);
                } else {
                    EXPECT_FALSE(image.error().empty());
                }
                ++replayed;
            }
        }
    }
    EXPECT_GE(replayed, 20u);
    EXPECT_GE(decoded, 20u);  // the seeds themselves are valid pictures
}

// The same JPEG inputs through what a big picture is shown with first and decoded with after:
// libjpeg's reduced decode, a progressive file's first scans, and rows made after skipping the
// ones above. Each gives its rows or an error value.
TEST(FuzzCorpus, EverySavedJpegGivesItsPreviewAndSkippedRowsOrFailsCleanly) {
    struct Way {
        const char* name;
        bool (*run)(JpegRowDecoder& decoder);  // true: it gave rows
    };
    const Way WAYS[] = {
        {"an eighth", [](JpegRowDecoder& decoder) { return read_jpeg_image(decoder, 8).ok(); }},
        {"first scans",
         [](JpegRowDecoder& decoder) {
             const auto preview = read_jpeg_first_scans(decoder);
             return preview.ok() && preview.value().width == jpeg_scaled_side(decoder.width(), 8);
         }},
        {"bottom half",
         [](JpegRowDecoder& decoder) {
             const std::uint32_t skip = decoder.height() / 2, rows = decoder.height() - skip;
             std::vector<std::uint8_t> pixels(std::size_t{decoder.width()} * 4 * rows);
             return decoder.start(1).ok() && decoder.skip_rows(skip).ok() &&
                    decoder.read_rows(pixels.data(), std::size_t{decoder.width()} * 4, rows).ok();
         }},
    };
    const fs::path fuzz = fs::path(BRISKLET_TEST_DATA).parent_path().parent_path() / "fuzz";
    std::size_t gave_rows = 0;
    for (const char* kind : {"corpus", "crashes"}) {
        for (const auto& entry : fs::directory_iterator(fuzz / kind / "jpeg")) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            for (const Way& way : WAYS) {
                SCOPED_TRACE(testing::Message() << entry.path().string() << ": " << way.name);
                MemorySource source(bytes.data(), bytes.size());
                auto opened = JpegRowDecoder::open(source);
                if (opened && way.run(opened.value())) ++gave_rows;
            }
        }
    }
    EXPECT_GE(gave_rows, 6u);  // the seeds themselves are valid pictures, one of them progressive
}

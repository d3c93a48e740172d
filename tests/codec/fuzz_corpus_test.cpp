// Replays the fuzzing seed corpus and every input the fuzzers ever crashed on (fuzz/crashes,
// kept once fixed) through the decoders: each must end in an image or an error value.

#include <gtest/gtest.h>

#include <fstream>

#include "codec/image_decoders.h"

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

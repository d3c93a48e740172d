#include "viewer/img/image_compression.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "codec/image_decoders.h"
#include "platform/file_size_limit.h"
#include "platform/platform.h"
#include "process_id.h"
#include "viewer/img/image_compression_fixture.h"

// Symbolic links and file size limits, as only POSIX systems give them to any user.

namespace fs = std::filesystem;
using image_compression_fixture::ImageCompressionTest;
using image_compression_fixture::read_bytes;

// Links planted at the temporary names earlier versions used ({output}.brisklet-{pid}-{n}.tmp)
// lead nowhere: the copy is made under a name nobody can guess and never through a link.
TEST_F(ImageCompressionTest, PlantedLinksAtTemporaryNamesAreNeverWrittenThrough) {
    magick("-size 64x48 plasma:fractal -seed 3 -quality 100 photo.jpg");
    magick("-size 64x48 plasma:fractal -seed 3 icon.png");
    {
        std::ofstream(dir_ / "victim", std::ios::binary) << "precious";
    }
    for (const char* output : {"photo_compressed.jpg", "icon_compressed.png"})
        for (int n = 0; n < 1000; ++n)
            fs::create_symlink(dir_ / "victim", dir_ / (std::string(output) + ".brisklet-" + std::to_string(test_process_id()) +
                                                          "-" + std::to_string(n) + ".tmp"));
    for (const char* source : {"photo.jpg", "icon.png"}) {
        SCOPED_TRACE(source);
        const ToolOutcome outcome = compress(source);
        EXPECT_TRUE(outcome.ok) << outcome.message;
        const auto victim = read_bytes(dir_ / "victim");
        EXPECT_TRUE(std::string(victim.begin(), victim.end()) == "precious") << "the linked file was overwritten";
    }
    EXPECT_TRUE(decode_image_file(dir_ / "photo_compressed.jpg", ImageFormat::Jpeg));
    EXPECT_TRUE(decode_image_file(dir_ / "icon_compressed.png", ImageFormat::Png));
    EXPECT_EQ(folder().size(), 2005u);
}

// A file size limit makes the system refuse writes as a full disk does, without root: every
// format names the system's reason, and nothing is left behind.
TEST_F(ImageCompressionTest, AFailedWriteNamesTheSystemsReason) {
    magick("-size 256x256 plasma:fractal -seed 5 -quality 100 photo.jpg");
    magick("-size 256x256 plasma:fractal -seed 5 opaque.png");
    magick("-size 256x256 plasma:fractal -seed 5 -alpha set -channel A -evaluate set 50% translucent.png");
    const std::vector<std::string> sources = folder();
    std::vector<ToolOutcome> outcomes;
    {
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        for (const char* source : {"photo.jpg", "opaque.png", "translucent.png"}) outcomes.push_back(compress(source));
    }
    for (const ToolOutcome& outcome : outcomes) {
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, platform::os_error_text(EFBIG));
    }
    EXPECT_EQ(folder(), sources);
}

#include "platform/file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace fs = std::filesystem;

// A FIFO is refused at once, without waiting for a writer.
TEST(FileReader, AFifoIsRefusedWithoutWaiting) {
    const TempFolder folder("reader-fifo");
    ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
    const auto reader = platform::FileReader::open(folder / "pipe.csv");
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error(), "Invalid argument (os error 22)");
}

// A file replaced under its name (another renamed over it) or removed is no longer the file
// opened, though the reader still reads what it opened to its end.
TEST(FileReader, AFileReplacedOrRemovedIsNoLongerTheOneOpened) {
    const TempFolder folder("reader-replaced");
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        const fs::path path = folder.write("file.csv", "opened,first\n");
        auto reader = platform::FileReader::open(path);
        ASSERT_TRUE(reader) << reader.error();
        if (replace) {
            fs::rename(folder.write("other.csv", "another,file\n"), path);
        } else {
            fs::remove(path);
        }
        EXPECT_FALSE(reader.value().unchanged());
        std::string bytes(64, '\0');
        const auto got = reader.value().read_at(0, bytes.data(), bytes.size());
        ASSERT_TRUE(got);
        EXPECT_EQ(bytes.substr(0, got.value()), "opened,first\n");
    }
}

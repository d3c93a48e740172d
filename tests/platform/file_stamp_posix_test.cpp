#include "platform/file_stamp.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace fs = std::filesystem;

// A file replaced by a rename is another file, even when the copy has the same size and keeps
// its source's write time (as `cp -p` and rsync leave it): the viewer must read it again.
TEST(FileStampPosix, AFileReplacedByARenameIsAnotherFile) {
    TempFolder folder("file-stamp-rename");
    const fs::path path = folder.write("photo.txt", "same size");
    const auto before = platform::file_stamp(path);
    ASSERT_TRUE(before.has_value());
    const fs::path copy = folder.write("copy.tmp", "SAME SIZE");
    fs::last_write_time(copy, fs::last_write_time(path));
    fs::rename(copy, path);
    const auto after = platform::file_stamp(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modified_ns, before->modified_ns);
    EXPECT_NE(after, before);
}

// Through a link the stamp is the file's it leads to.
TEST(FileStampPosix, FollowsLinks) {
    TempFolder folder("file-stamp-link");
    const fs::path target = folder.write("target.txt", "text");
    fs::create_symlink(target, folder / "link.txt");
    EXPECT_EQ(platform::file_stamp(folder / "link.txt"), platform::file_stamp(target));
}

#pragma once
// What the file system says of a file without opening it, enough to tell that it changed:
// the viewer watches the open file with these, so it never holds the file open between reads
// and never stands in the way of a program that writes, renames or deletes it.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // last write, nanoseconds since 1970 (UTC)
    // The last change to the file or its metadata, which a writer cannot set back (POSIX
    // st_ctime; a copy that keeps its source's write time still changes it). Where the system
    // has no such time (Windows), the last write again.
    std::int64_t changed_ns = 0;
    // Which file the name leads to (device and inode): a file replaced by a rename is another
    // file even with the same size and times. 0 where the system does not say (Windows).
    std::uint64_t device = 0;
    std::uint64_t file_id = 0;

    bool operator==(const FileStamp&) const = default;
};

// One stat of `path`, following links; none when there is nothing to look at there (no
// such file, no permission on the way).
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace platform

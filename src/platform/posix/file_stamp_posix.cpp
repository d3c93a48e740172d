/*
 * Condenses the stat result of a path, links followed, into a stamp of size, modification and
 * change times, device and inode; a failed stat gives none.
 */
#include <sys/stat.h>

#include "platform/file_stamp.h"

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    // 2 s and 5 ns become 2'000'000'005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
                     static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace platform

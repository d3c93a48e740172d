#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/file_stamp.h"

namespace platform {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601; 11,644,473,600 seconds lie before 1970.
constexpr std::int64_t TICKS_BEFORE_1970 = 116'444'736'000'000'000;

std::int64_t nanoseconds_since_1970(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - TICKS_BEFORE_1970) * 100;
}

}  // namespace

// GetFileAttributesExW reads the directory entry without opening the file: no handle exists
// that a writer's sharing rules could collide with.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const std::int64_t written = nanoseconds_since_1970(data.ftLastWriteTime);
    return FileStamp{size, written, written, 0, 0};
}

}  // namespace platform

// Windows refuses to shorten a file while a view of it is mapped (SetEndOfFile fails with
// ERROR_USER_MAPPED_FILE), and a file opened with delete sharing that is deleted or renamed
// over keeps its pages until the view is unmapped: no page of a mapping is ever lost, so the
// guard is the mapping alone.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>

#include "platform/guarded_mapping.h"

namespace platform {

GuardedMapping::GuardedMapping(GuardedMapping&& other) noexcept
    : file_(std::move(other.file_)), guard_(std::exchange(other.guard_, -1)) {}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        file_ = std::move(other.file_);
        guard_ = std::exchange(other.guard_, -1);
    }
    return *this;
}

GuardedMapping::~GuardedMapping() = default;

void GuardedMapping::release_guard() { guard_ = -1; }

bool GuardedMapping::pages_lost() const { return false; }

Result<GuardedMapping> map_file_guarded(const std::filesystem::path& path) {
    auto file = map_file(path);
    if (!file) return Result<GuardedMapping>::failure(file.error());
    GuardedMapping mapping;
    mapping.file_ = std::move(file).value();
    return mapping;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const std::uint64_t size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    const std::uint64_t written =
        static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return FileStamp{size, static_cast<std::int64_t>(written), 0, 0};
}

}  // namespace platform

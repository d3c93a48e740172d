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

}  // namespace platform

#pragma once
// A file read through the page cache for as long as it is shown, and what tells when another
// program has changed it meanwhile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_stamp.h"
#include "core/result.h"
#include "platform/platform.h"

namespace platform {

// A read-only mapping of a whole regular file that stays safe to read when the file is cut
// short under it. On POSIX systems touching a page past the new end raises SIGBUS; a handler
// of the platform layer maps a page of zeros in its place and notes it here, so the reader
// sees zeros instead of the program ending. On Windows a file cannot be shortened while a
// view of it is mapped (SetEndOfFile fails), so no page is ever lost there. Move-only; the
// mapping goes with the object.
class GuardedMapping {
public:
    GuardedMapping() = default;
    GuardedMapping(GuardedMapping&& other) noexcept;
    GuardedMapping& operator=(GuardedMapping&& other) noexcept;
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;
    ~GuardedMapping();

    std::string_view bytes() const { return file_.bytes(); }

    // A page was found gone: the file was cut short while mapped, and what stood there reads as
    // zeros. Any thread may ask, at any time.
    bool pages_lost() const;

private:
    friend Result<GuardedMapping> map_file_guarded(const std::filesystem::path& path);
    void release_guard();

    MappedFile file_;
    int guard_ = -1;  // the guard's slot in the platform layer's table, or -1
};

// Maps a whole regular file as map_file does, guarded; the OS error text when it cannot.
Result<GuardedMapping> map_file_guarded(const std::filesystem::path& path);

}  // namespace platform

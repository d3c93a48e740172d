#pragma once
// A regular file read a piece at a time, for loads that show the start of a large file while
// they read on. Reads copy from the system's file cache into the caller's buffer, so a file
// cut short or replaced while it is read gives short reads, never a fault (a mapping of it
// would). Move-only.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/result.h"

namespace platform {

class FileReader {
public:
    FileReader();
    ~FileReader();
    FileReader(FileReader&&) noexcept;
    FileReader& operator=(FileReader&&) noexcept;

    // Opens a regular file; directories, FIFOs, sockets and devices are refused without
    // blocking, with an OS error text.
    static Result<FileReader> open(const std::filesystem::path& path);

    // Bytes the file had when it was opened.
    std::uint64_t size() const;

    // Reads up to `count` bytes at `offset` into `out`: fewer only at the end of the file (0
    // past it). Fails with the OS error text.
    Result<std::size_t> read_at(std::uint64_t offset, char* out, std::size_t count) const;

    // The file is as it was when opened: the same size and modification time, and still the
    // file its path names (not replaced by another one under the same name).
    bool unchanged() const;

private:
    struct State;  // the system's handle and what it said about the file at first
    std::unique_ptr<State> state_;
};

}  // namespace platform

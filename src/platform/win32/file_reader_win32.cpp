/*
 * Reads a disk file at arbitrary offsets and can tell whether that file is still the one first
 * opened. Opening records the file's identity, size and last write time beside its handle; the
 * size reported afterwards comes from that record, not from the live file. Writers are not locked
 * out, so a caller reads first and then asks whether the record still holds before relying on the
 * bytes. Everything but opening needs a reader that an open has filled.
 */
#include "platform/file_reader.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/win32/file_handle.h"

namespace platform {

namespace {

// What identifies a file and its content's version: its volume and index, size and last write.
struct FileFacts {
    DWORD volume = 0;
    DWORD index_high = 0, index_low = 0;
    DWORD size_high = 0, size_low = 0;
    FILETIME written{};
    // All fields must agree: a rewrite in place to the same length shows in the write time, and
    // another file of equal size and time shows in the volume or index.
    bool operator==(const FileFacts& other) const {
        return volume == other.volume && index_high == other.index_high && index_low == other.index_low &&
               size_high == other.size_high && size_low == other.size_low &&
               written.dwHighDateTime == other.written.dwHighDateTime && written.dwLowDateTime == other.written.dwLowDateTime;
    }
};

bool facts_of(HANDLE file, FileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    facts = FileFacts{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nFileSizeHigh,
                      info.nFileSizeLow, info.ftLastWriteTime};
    return true;
}

HANDLE open_shared(const std::filesystem::path& path) {
    // Others may go on writing, renaming or deleting the file while it is read: what that does
    // to the reads is seen through unchanged().
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct FileReader::State {
    std::filesystem::path path;
    FileHandle file;
    FileFacts opened;
};

FileReader::FileReader() = default;
FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A failed attribute query falls through on purpose, so that a missing file is reported with
    // the error of the open itself.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Result<FileReader>::failure(os_error_text(ERROR_ACCESS_DENIED));
    auto state = std::make_unique<State>();
    state->path = path;
    state->file.reset(open_shared(path));
    if (state->file.get() == INVALID_HANDLE_VALUE) {
        state->file.release();
        return Result<FileReader>::failure(os_error_text(static_cast<int>(GetLastError())));
    }
    // Pipes and devices can be opened by name too, but offer no stable size or offsets to read at.
    if (GetFileType(state->file.get()) != FILE_TYPE_DISK) return Result<FileReader>::failure(os_error_text(ERROR_INVALID_FUNCTION));
    // Taken from the handle rather than the path, so the record describes the file being read even
    // if the name is replaced meanwhile.
    if (!facts_of(state->file.get(), state->opened)) return Result<FileReader>::failure(os_error_text(static_cast<int>(GetLastError())));
    FileReader reader;
    reader.state_ = std::move(state);
    return reader;
}

std::uint64_t FileReader::size() const {
    // The high half counts units of 4 GiB: high 1 and low 5 give 4,294,967,301.
    return (static_cast<std::uint64_t>(state_->opened.size_high) << 32) | state_->opened.size_low;
}

// Loops until `count` bytes are in or the file ends, so a result below `count` means end of file;
// an error discards the partial count.
Result<std::size_t> FileReader::read_at(std::uint64_t offset, char* out, std::size_t count) const {
    std::size_t filled = 0;
    while (filled < count) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + filled;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // ReadFile takes a 32-bit length, so a 3 GiB request goes out as at least three reads of
        // up to 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - filled, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(state_->file.get(), out + filled, chunk, &got, &at)) {
            const DWORD error = GetLastError();
            // With an explicit offset, a read starting at or past the end fails with this code
            // instead of returning zero bytes.
            if (error == ERROR_HANDLE_EOF) break;
            return Result<std::size_t>::failure(os_error_text(static_cast<int>(error)));
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

bool FileReader::unchanged() const {
    FileFacts now;
    // The open handle reveals writes to the file itself, but it follows the file through a rename,
    // hence the second look by name below.
    if (!facts_of(state_->file.get(), now) || !(now == state_->opened)) return false;
    // Replaced under the same name: the name now opens another file.
    FileHandle named(open_shared(state_->path));
    if (named.get() == INVALID_HANDLE_VALUE) {
        named.release();
        return false;
    }
    FileFacts named_facts;
    return facts_of(named.get(), named_facts) && named_facts == state_->opened;
}

}  // namespace platform

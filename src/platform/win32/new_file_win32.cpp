// Windows has no creation relative to an open folder in its documented API. The folder is
// held open without delete sharing instead, so it can be neither renamed nor replaced while
// the viewer writes in it, and its path keeps naming the folder that was opened.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define _CRT_RAND_S  // rand_s: the system's cryptographic generator, no extra library
#include <windows.h>

#include <cstdlib>

#include <utility>

#include "platform/new_file.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Bounds the retries in create_new_file when generated names are already taken.
constexpr int NAME_ATTEMPTS = 100;

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t from_handle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

void close_handle(std::intptr_t& handle) {
    // Both 0 and INVALID_HANDLE_VALUE count as nothing to close. The handle is then reset, so
    // closing twice does no harm.
    if (handle_of(handle) != INVALID_HANDLE_VALUE && handle != 0) CloseHandle(handle_of(handle));
    handle = from_handle(INVALID_HANDLE_VALUE);
}

Status failure(DWORD code) { return Status::failure(os_error_text(static_cast<int>(code))); }

std::uint64_t random_bits() {
    unsigned int high = 0, low = 0;
    rand_s(&high);
    rand_s(&low);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x0000000100000002.
    return (std::uint64_t{high} << 32) | low;
}

}  // namespace

// The source is left with an invalid handle, so its destructor closes nothing.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, from_handle(INVALID_HANDLE_VALUE))) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        close_handle(handle_);
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, from_handle(INVALID_HANDLE_VALUE));
    }
    return *this;
}

OutputFolder::~OutputFolder() { close_handle(handle_); }

Result<OutputFolder> open_output_folder(const std::filesystem::path& path, FolderLink link, bool create) {
    // Creates only the last path component; a missing parent is an error. A name that already
    // exists passes here even if it is a plain file, which the directory check below turns away.
    if (create && !CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Result<OutputFolder>::failure(os_error_text(static_cast<int>(GetLastError())));
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. With Refuse, the reparse
    // flag opens a link itself and not its target; otherwise the attributes read below would
    // describe the target and the link would go unnoticed.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (link == FolderLink::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Result<OutputFolder>::failure(os_error_text(static_cast<int>(GetLastError())));
    OutputFolder folder;
    folder.path_ = path;
    // From here the folder object owns the handle, so the failure returns below close it.
    folder.handle_ = from_handle(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return Result<OutputFolder>::failure(os_error_text(static_cast<int>(GetLastError())));
    if (link == FolderLink::Refuse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Result<OutputFolder>::failure(os_error_text(ERROR_CANT_ACCESS_FILE));
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Result<OutputFolder>::failure(os_error_text(ERROR_DIRECTORY));
    return folder;
}

NewFile::NewFile(NewFile&& other) noexcept
    : folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)),
      folder_(std::exchange(other.folder_, from_handle(INVALID_HANDLE_VALUE))),
      file_(std::exchange(other.file_, from_handle(INVALID_HANDLE_VALUE))) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        // Deletes the temporary file this object still holds before taking over the other one. The
        // self check above matters because discard() would otherwise destroy the very file being
        // assigned.
        discard();
        folder_path_ = std::move(other.folder_path_);
        name_ = std::move(other.name_);
        folder_ = std::exchange(other.folder_, from_handle(INVALID_HANDLE_VALUE));
        file_ = std::exchange(other.file_, from_handle(INVALID_HANDLE_VALUE));
    }
    return *this;
}

// A file that was never put in place by a successful replace() is deleted here, so a caller that
// gives up early leaves no partial output.
NewFile::~NewFile() { discard(); }

void NewFile::discard() {
    // The file has to be closed first: it was opened with no sharing, and DeleteFileW would fail
    // while the handle is open. An empty name means there is nothing to delete, either because
    // creation failed or because replace() has already moved the file.
    close_handle(file_);
    if (!name_.empty()) DeleteFileW(path().c_str());
    name_.clear();
    close_handle(folder_);
}

Result<NewFile> create_new_file(const OutputFolder& folder) {
    NewFile file;
    file.folder_path_ = folder.path_;
    HANDLE process = GetCurrentProcess();
    HANDLE held = INVALID_HANDLE_VALUE;
    // The new file gets a folder handle of its own, to be closed by discard() independently of the
    // OutputFolder it came from.
    if (!DuplicateHandle(process, handle_of(folder.handle_), process, &held, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return Result<NewFile>::failure(os_error_text(static_cast<int>(GetLastError())));
    file.folder_ = from_handle(held);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::filesystem::path name = temporary_file_name(random_bits());
        // CREATE_NEW fails on any existing name, a link included; the handle is not inherited.
        HANDLE handle = CreateFileW((folder.path_ / name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.file_ = from_handle(handle);
            // The name is stored only once creation has succeeded. Storing it earlier would let
            // the destructor delete a file that belongs to someone else after a name collision.
            file.name_ = name;
            return file;
        }
        const DWORD error = GetLastError();
        // Only a taken name is worth another random one; other errors, such as access denied,
        // would come back on each attempt.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Result<NewFile>::failure(os_error_text(static_cast<int>(error)));
    }
    return Result<NewFile>::failure(os_error_text(ERROR_FILE_EXISTS));
}

Status NewFile::write(const void* bytes, std::size_t size) {
    if (handle_of(file_) == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large buffers go out in pieces of at most 1 GiB; 2.5
        // GiB takes three writes if each completes.
        const DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(file_), next, chunk, &written, nullptr)) return failure(GetLastError());
        // A write that succeeds with no bytes would otherwise keep this loop running forever.
        if (written == 0) return failure(ERROR_DISK_FULL);
        next += written;
        size -= written;
    }
    return success();
}

Result<std::uint64_t> NewFile::size() const {
    LARGE_INTEGER size{};
    if (handle_of(file_) == INVALID_HANDLE_VALUE || !GetFileSizeEx(handle_of(file_), &size))
        return Result<std::uint64_t>::failure(os_error_text(static_cast<int>(GetLastError())));
    return static_cast<std::uint64_t>(size.QuadPart);
}

Status NewFile::replace(const std::filesystem::path& name) {
    if (handle_of(file_) == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    if (name.empty() || name.has_parent_path()) return failure(ERROR_INVALID_NAME);  // only a name within the folder
    // Flushed before the move, so the data is handed to the disk before the final name refers to
    // it.
    if (!FlushFileBuffers(handle_of(file_))) return failure(GetLastError());
    // The unshared handle would block the move. After this point write() and a second replace()
    // fail with ERROR_INVALID_HANDLE, even if the move itself fails.
    close_handle(file_);
    if (!MoveFileExW(path().c_str(), (folder_path_ / name).c_str(), MOVEFILE_REPLACE_EXISTING)) return failure(GetLastError());
    // Gives up ownership, so discard() no longer deletes anything. When the move fails the name
    // stays set and the temporary file is still cleaned up.
    name_.clear();
    return success();
}

}  // namespace platform

namespace platform {

Status remove_file_in(const OutputFolder& folder, const std::filesystem::path& name) {
    // A name that does not exist is reported as a failure, not treated as already removed.
    if (!DeleteFileW((folder.path_ / name).c_str())) return Status::failure(os_error_text(static_cast<int>(GetLastError())));
    return success();
}

}  // namespace platform

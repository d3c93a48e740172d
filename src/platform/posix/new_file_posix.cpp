#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/new_file.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int NAME_ATTEMPTS = 100;

void close_handle(std::intptr_t& handle) {
    if (handle >= 0) ::close(static_cast<int>(handle));
    handle = -1;
}

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

Status failure(int code) { return Status::failure(os_error_text(code)); }

std::uint64_t random_bits() {
    std::uint64_t bits = 0;
    // Blocks only before the kernel's pool is first seeded, long before anyone saves a file.
    while (::getrandom(&bits, sizeof bits, 0) < 0 && errno == EINTR) {
    }
    return bits;
}

}  // namespace

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        close_handle(handle_);
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

OutputFolder::~OutputFolder() { close_handle(handle_); }

Result<OutputFolder> open_output_folder(const std::filesystem::path& path, FolderLink link, bool create) {
    // mkdir never follows a link at the last name: one there is found as existing, and the
    // open below then refuses it.
    if (create && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return Result<OutputFolder>::failure(os_error_text(errno));
    // O_PATH: a folder the user may write to but not list is still a place for the copy.
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // With O_DIRECTORY a link is reported as "not a directory"; the user is told it is a link.
        struct stat info {};
        const int error = errno;
        const bool link_refused = error == ENOTDIR && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        return Result<OutputFolder>::failure(os_error_text(link_refused ? ELOOP : error));
    }
    OutputFolder folder;
    folder.path_ = path;
    folder.handle_ = fd;
    return folder;
}

NewFile::NewFile(NewFile&& other) noexcept
    : folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)),
      folder_(std::exchange(other.folder_, -1)),
      file_(std::exchange(other.file_, -1)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        discard();
        folder_path_ = std::move(other.folder_path_);
        name_ = std::move(other.name_);
        folder_ = std::exchange(other.folder_, -1);
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

NewFile::~NewFile() { discard(); }

void NewFile::discard() {
    close_handle(file_);
    if (folder_ >= 0 && !name_.empty()) ::unlinkat(fd_of(folder_), name_.c_str(), 0);
    name_.clear();
    close_handle(folder_);
}

Result<NewFile> create_new_file(const OutputFolder& folder) {
    NewFile file;
    file.folder_path_ = folder.path_;
    file.folder_ = ::fcntl(fd_of(folder.handle_), F_DUPFD_CLOEXEC, 0);
    if (file.folder_ < 0) return Result<NewFile>::failure(os_error_text(errno));
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string name = temporary_file_name(random_bits());
        const int fd = ::openat(fd_of(file.folder_), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.file_ = fd;
            file.name_ = name;
            return file;
        }
        if (errno != EEXIST) return Result<NewFile>::failure(os_error_text(errno));
    }
    return Result<NewFile>::failure(os_error_text(EEXIST));
}

Status NewFile::write(const void* bytes, std::size_t size) {
    if (file_ < 0) return failure(EBADF);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd_of(file_), next, size);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error would repeat for ever: the disk is full.
        if (written <= 0) return failure(written < 0 ? errno : ENOSPC);
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return success();
}

Result<std::uint64_t> NewFile::size() const {
    struct stat info {};
    if (file_ < 0 || ::fstat(fd_of(file_), &info) != 0)
        return Result<std::uint64_t>::failure(os_error_text(file_ < 0 ? EBADF : errno));
    return static_cast<std::uint64_t>(info.st_size);
}

Status NewFile::replace(const std::filesystem::path& name) {
    if (file_ < 0) return failure(EBADF);
    if (name.empty() || name.has_parent_path()) return failure(EINVAL);  // only a name within the folder
    // A network file system may report a failed write only when the file is closed.
    const int closed = ::close(fd_of(std::exchange(file_, -1)));
    if (closed != 0 && errno != EINTR) return failure(errno);
    if (::renameat(fd_of(folder_), name_.c_str(), fd_of(folder_), name.c_str()) != 0) return failure(errno);
    name_.clear();
    return success();
}

}  // namespace platform

namespace platform {

Status remove_file_in(const OutputFolder& folder, const std::filesystem::path& name) {
    if (::unlinkat(static_cast<int>(folder.handle_), name.c_str(), 0) != 0) return Status::failure(os_error_text(errno));
    return success();
}

}  // namespace platform

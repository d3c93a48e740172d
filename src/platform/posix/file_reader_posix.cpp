/*
 * Reads a regular file at given offsets through one descriptor and tells whether it has changed
 * since it was opened. open takes a stat snapshot; size answers from it, and unchanged compares
 * fresh stats with it. Each read carries its own offset, so no file position is shared.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/unique_fd.h"

namespace platform {

struct FileReader::State {
    std::filesystem::path path;
    UniqueFd fd;
    struct stat opened {};
};

namespace {

// Device and inode tell another file apart; size and modification time, one rewritten in place.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

FileReader::FileReader() = default;
FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    state->path = path;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just below.
    state->fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!state->fd.valid()) return Result<FileReader>::failure(os_error_text(errno));
    // Asks the descriptor, not the path, so the checks below hold for the file that will be read.
    if (::fstat(state->fd.get(), &state->opened) != 0) return Result<FileReader>::failure(os_error_text(errno));
    if (S_ISDIR(state->opened.st_mode)) return Result<FileReader>::failure(os_error_text(EISDIR));
    if (!S_ISREG(state->opened.st_mode)) return Result<FileReader>::failure(os_error_text(EINVAL));
    FileReader reader;
    reader.state_ = std::move(state);
    return reader;
}

std::uint64_t FileReader::size() const { return static_cast<std::uint64_t>(state_->opened.st_size); }

Result<std::size_t> FileReader::read_at(std::uint64_t offset, char* out, std::size_t count) const {
    std::size_t filled = 0;
    while (filled < count) {
        // Continues a short read: with count 100 and 60 bytes got, the next call asks for 40 at
        // offset + 60.
        const ssize_t got = ::pread(state_->fd.get(), out + filled, count - filled, static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<std::size_t>::failure(os_error_text(errno));
        // End of file: fewer bytes than asked is no error.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

bool FileReader::unchanged() const {
    struct stat now {};
    struct stat named {};
    // The path is checked too, since a file renamed over it leaves the open one as it was.
    if (::fstat(state_->fd.get(), &now) != 0 || ::stat(state_->path.c_str(), &named) != 0) return false;
    return same_file(now, state_->opened) && same_file(named, state_->opened);
}

}  // namespace platform

/*
 * Implements reading from memory, from a file and through a cancellable wrapper. The memory and
 * file sources keep their position between zero and the size, and seeking exactly to the end is
 * allowed. A short read is how the end, a read error or a cancelled pass reaches the caller.
 */
#include "codec/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/platform.h"

std::size_t MemorySource::read(std::uint8_t* out, std::size_t count) {
    // Cannot wrap around, since position_ never exceeds size_.
    const std::size_t available = std::min(count, size_ - position_);
    if (available > 0) std::memcpy(out, data_ + position_, available);
    position_ += available;
    return available;
}

bool MemorySource::seek(std::uint64_t offset) {
    if (offset > size_) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
}

Result<std::unique_ptr<FileSource>> FileSource::open(const std::filesystem::path& path) {
    using Opened = Result<std::unique_ptr<FileSource>>;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) return Opened::failure(platform::error_code_text(error));
    // Tested before the general check so that a directory gets the system's own message.
    if (std::filesystem::is_directory(status)) return Opened::failure(platform::errno_text(EISDIR));
    if (!std::filesystem::is_regular_file(status)) return Opened::failure("Not a regular file");

    std::unique_ptr<FileSource> source(new FileSource());
    // The buffer is set before the file is opened, because some standard libraries ignore it
    // afterwards.
    source->file_.pubsetbuf(source->buffer_, sizeof source->buffer_);
    // Cleared so that an error left by an earlier call is not reported for this open.
    errno = 0;
    if (source->file_.open(path, std::ios::in | std::ios::binary) == nullptr)
        return Opened::failure(platform::errno_text(errno != 0 ? errno : ENOENT));
    const auto end = source->file_.pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::streampos(-1) || source->file_.pubseekpos(0, std::ios::in) == std::streampos(-1))
        return Opened::failure("The file cannot be read from start to end");
    source->size_ = static_cast<std::uint64_t>(static_cast<std::streamoff>(end));
    return Opened(std::move(source));
}

std::size_t FileSource::read(std::uint8_t* out, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        // Caps one request at 1 GiB, which keeps the count within a signed streamsize of 32 bits.
        const std::size_t chunk = std::min<std::size_t>(count - total, 1u << 30);
        const auto got = file_.sgetn(reinterpret_cast<char*>(out + total), static_cast<std::streamsize>(chunk));
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < chunk) break;
    }
    position_ += total;
    return total;
}

bool FileSource::seek(std::uint64_t offset) {
    if (offset > size_) return false;
    // Skips a seek that changes nothing, which could discard the bytes already buffered.
    if (offset == position_) return true;
    if (file_.pubseekpos(static_cast<std::streamoff>(offset), std::ios::in) == std::streampos(-1)) return false;
    position_ = offset;
    return true;
}

std::size_t WatchedSource::read(std::uint8_t* out, std::size_t count) {
    // Checked before the read, so a cancelled pass leaves the inner position where it was.
    if (pass_.cancelled()) return 0;
    const std::size_t got = inner_.read(out, count);
    pass_.reach(inner_.position(), inner_.size());
    return got;
}

#pragma once
// Where the decoders read from: a file through an 8 KiB buffer, or bytes already in memory
// (ICO entries, the fuzz harnesses). Reads past the end return fewer bytes, never fail loudly.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/result.h"
#include "core/work_signal.h"

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to `count` bytes to `out`; returns how many were available.
    virtual std::size_t read(std::uint8_t* out, std::size_t count) = 0;
    // Absolute position; false when it lies beyond the end.
    virtual bool seek(std::uint64_t offset) = 0;
    virtual std::uint64_t position() const = 0;
    virtual std::uint64_t size() const = 0;
    // The reader was asked to stop: a decoder that works long between reads (the scans of a
    // progressive JPEG, its output pass) checks this too.
    virtual bool cancelled() const { return false; }

    bool read_exact(std::uint8_t* out, std::size_t count) { return read(out, count) == count; }
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint8_t* out, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

inline constexpr std::size_t FILE_READ_BUFFER_BYTES = 8192;

// Little-endian integers at `p`, the byte order of BMP and ICO headers.
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

class FileSource final : public ByteSource {
public:
    // Regular files only: a FIFO or device could block the window forever. Errors are the
    // operating system's text.
    static Result<std::unique_ptr<FileSource>> open(const std::filesystem::path& path);

    std::size_t read(std::uint8_t* out, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return size_; }

private:
    FileSource() = default;
    char buffer_[FILE_READ_BUFFER_BYTES];
    std::filebuf file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// Reads through to another source, reporting how far it has read to `pass`; once the pass is
// cancelled it reads nothing more, so a decoder on a worker thread stops at its next read as
// it would at a truncated file.
class WatchedSource final : public ByteSource {
public:
    WatchedSource(ByteSource& inner, const WorkPass& pass) : inner_(inner), pass_(pass) {}
    std::size_t read(std::uint8_t* out, std::size_t count) override;
    bool seek(std::uint64_t offset) override { return inner_.seek(offset); }
    std::uint64_t position() const override { return inner_.position(); }
    std::uint64_t size() const override { return inner_.size(); }
    bool cancelled() const override { return pass_.cancelled(); }

private:
    ByteSource& inner_;
    WorkPass pass_;
};

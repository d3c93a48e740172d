/*
 * Puts file reading, file mapping, path conversion and OS error text on top of POSIX calls. The
 * functions that read or map a file share one opener and then check the open descriptor with
 * fstat, so the check and the access concern the same file even if the path is renamed in between.
 * Whole-file reads and mappings report failure as error text, while lookups that may simply find
 * nothing return an empty optional. Error text is built from errno, so it has to be taken before
 * another call can overwrite it.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/utf8.h"
#include "platform/fill_string.h"
#include "platform/platform.h"
#include "platform/posix/unique_fd.h"

namespace platform {

namespace {

// O_NONBLOCK keeps open() from waiting on a FIFO that has no writer; the fstat check then
// turns such special files away before anything reads from them.
UniqueFd open_for_reading(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor out of programs the viewer starts, and O_NOCTTY stops a
    // terminal device from becoming its controlling terminal.
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

}  // namespace

std::string os_error_text(int code) {
    char buffer[256];
    // The GNU strerror_r returns the message pointer, which may not be `buffer`.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    // Code 2, for example, gives "No such file or directory (os error 2)".
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string errno_text(int error) { return os_error_text(error); }

std::string path_display_text(const std::filesystem::path& path) {
    // POSIX file names are arbitrary bytes, so the result is for showing only and may no longer
    // name the file.
    return utf8::sanitize(path.native());
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::optional<std::string> native_to_utf8(const std::filesystem::path::string_type& native) {
    // Refuses instead of repairing, so text that does come back is byte for byte the native name.
    if (!utf8::is_valid(native)) return std::nullopt;
    return native;
}

std::optional<std::filesystem::path> initial_path_from_command_line(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    return std::filesystem::path(argv[1]);
}

std::optional<std::filesystem::path> executable_path() {
    std::error_code error;
    // The error_code overload makes an unreadable link, such as when /proc is not mounted, an
    // empty result and not an exception.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    UniqueFd fd = open_for_reading(path);
    if (!fd.valid()) return Result<std::string>::failure(os_error_text(errno));

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Result<std::string>::failure(os_error_text(errno));
    if (S_ISDIR(info.st_mode)) return Result<std::string>::failure(os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return Result<std::string>::failure(os_error_text(EINVAL));

    // The size only sets how much is reserved and tried first; the reads below decide the real
    // length.
    const auto size = static_cast<std::size_t>(info.st_size);
    std::string content;
    try {
        content.reserve(size);
    } catch (const std::bad_alloc&) {
        return Result<std::string>::failure(os_error_text(ENOMEM));
    }
    // Must stay between reserve and the fill: the memory exists by now but has not been written,
    // and the advice only saves faults on untouched pages.
    advise_huge_pages(content.data(), size);

    // The file may change while we read: stop at end of file, grow if it got longer.
    int read_error = 0;
    fill_string(content, size, [&](char* data, std::size_t length) {
        std::size_t got_total = 0;
        // One read may return less than asked, so it repeats until the length is reached or the
        // file ends. If a file of 10 bytes shrinks to 6, the reads give 6 and then 0, and the
        // callback returns 6.
        while (got_total < length) {
            const ssize_t got = ::read(fd.get(), data + got_total, length - got_total);
            if (got < 0 && errno == EINTR) continue;
            // Saved at once, because errno may change before the check after the fill.
            if (got < 0) read_error = errno;
            if (got <= 0) break;
            got_total += static_cast<std::size_t>(got);
        }
        return got_total;
    });
    if (read_error != 0) return Result<std::string>::failure(os_error_text(read_error));
    // Usually a single read that returns 0 and confirms the end. A file that grew from 10 to 4106
    // bytes gives 4096 more here, then 0. Files under /proc that report size 0 are read entirely
    // by this loop.
    for (;;) {
        char probe[4096];
        const ssize_t extra = ::read(fd.get(), probe, sizeof probe);
        if (extra < 0) {
            if (errno == EINTR) continue;
            return Result<std::string>::failure(os_error_text(errno));
        }
        if (extra == 0) break;
        content.append(probe, static_cast<std::size_t>(extra));
    }
    return content;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this check, self-assignment would unmap the memory and keep its stale address.
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

Result<MappedFile> map_file(const std::filesystem::path& path) {
    UniqueFd fd = open_for_reading(path);
    if (!fd.valid()) return Result<MappedFile>::failure(os_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return Result<MappedFile>::failure(os_error_text(errno));
    if (!S_ISREG(info.st_mode)) return Result<MappedFile>::failure(os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    MappedFile mapped;
    // mmap rejects a length of zero, so an empty file succeeds without a mapping.
    if (info.st_size == 0) return mapped;
    // The mapping outlives the descriptor, which closes on return.
    void* data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return Result<MappedFile>::failure(os_error_text(errno));
    mapped.data_ = data;
    mapped.size_ = static_cast<std::size_t>(info.st_size);
    return mapped;
}

std::optional<FileHead> read_file_head(const std::filesystem::path& path) {
    UniqueFd fd = open_for_reading(path);
    if (!fd.valid()) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    FileHead head;
    ssize_t got;
    do {
        got = ::read(fd.get(), head.bytes, sizeof head.bytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    // Only the first count bytes come from the file; an empty file gives a head with count 0, not
    // an empty optional.
    head.count = static_cast<std::size_t>(got);
    return head;
}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
    struct stat info {};
    // Asks by path without opening, so the file itself need not be readable.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

const FontPaths& font_paths() {
    static const FontPaths paths{
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        {
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
            "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
            "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
            "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
            "/usr/share/fonts/truetype/takao-gothic/TakaoGothic.ttf",
        },
        {
            {"thai", {"/usr/share/fonts/truetype/arundina/ArundinaSans.ttf"}},  // drawn to match DejaVu Sans
            // Outlines for emoji, dingbats and symbols at any size.
            {"symbols", {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                         "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf"},
             true},
        },
        {
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
            "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc",
        },
    };
    return paths;
}

// Page faults dominate filling large fresh memory (one per 4 KiB page, costly on virtual
// machines). Transparent huge pages, asked for before the first touch, cut them 512-fold
// where the kernel allows it; elsewhere this is a no-op.
void advise_huge_pages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    // Below 8 MiB the advice is skipped.
    if (bytes < 4 * HUGE_PAGE) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start up and the end down to 2 MiB borders, so only huge pages lying wholly
    // inside the buffer are advised. With start 0x301000 and 8 MiB, first is 0x400000 and last is
    // 0xA00000, which makes three huge pages.
    const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

const char* pdf_engine_file_name() { return "libpdfium.so"; }
const char* executable_file_name() { return "brisklet"; }

std::string out_of_memory_text() { return os_error_text(ENOMEM); }

// Call it right after the failed operation. EIO stands in when errno is 0, so a failure never
// reads as "Success".
std::string last_io_error_text() { return os_error_text(errno != 0 ? errno : EIO); }

}  // namespace platform

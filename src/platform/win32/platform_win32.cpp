// Windows implementation of platform.h. Paths are wide (UTF-16) and converted to UTF-8 only
// for display.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/fill_string.h"
#include "platform/win32/file_handle.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Converts in two calls: the first, without a buffer, returns the byte count, and the second fills
// a string of exactly that size. With `strict` an unpaired surrogate makes the measuring call fail
// and the result is empty, so an empty result for non-empty input means failure.
std::string wide_to_utf8(const std::wstring& wide, bool strict) {
    if (wide.empty()) return {};
    const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
    const int length = WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
    return out;
}

// An empty view is answered first because MultiByteToWideChar rejects a length of zero. The length
// is passed explicitly, so the view needs no terminator and none is counted. With flags of 0,
// malformed UTF-8 becomes U+FFFD instead of failing.
std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// A regular file opened for reading, or the Windows error code.
FileHandle open_regular_file(const std::filesystem::path& path, DWORD& error) {
    // Sharing all three kinds of access lets other programs go on writing, renaming or deleting
    // the file while this handle is open.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // Callers test the result with `!file`, so a failure is handed back as a null handle with
        // its reason in `error`, which stays untouched on success.
        error = GetLastError();
        return FileHandle(nullptr);
    }
    // Pipes, consoles and devices such as NUL can be opened by name too, but a read from them may
    // block and they have no file size to ask for.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        error = ERROR_INVALID_FUNCTION;
        return FileHandle(nullptr);
    }
    return file;
}

}  // namespace

// FormatMessageW allocates the buffer itself, so it must go back through LocalFree once its text
// is copied. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are
// passed for them. System messages end in a line break, trimmed here so that the number follows on
// the same line: on an English system code 2 gives "The system cannot find the file specified. (os
// error 2)".
std::string os_error_text(int code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&message), 0,
                                        nullptr);
    std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"Unknown error";
    if (message != nullptr) LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return wide_to_utf8(text, false) + " (os error " + std::to_string(code) + ")";
}

// Translates a C runtime errno to a Windows code and words it through os_error_text: ENOENT
// becomes ERROR_FILE_NOT_FOUND and ends in "(os error 2)". An errno missing from the table reads
// as a device I/O error.
std::string errno_text(int error) {
    // What the system itself answers in each case: CreateFileW on a folder is refused with
    // access denied, and a path through a file with path not found.
    struct Mapping {
        int error;
        DWORD code;
    };
    static constexpr Mapping MAPPINGS[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},   {ENOTDIR, ERROR_PATH_NOT_FOUND},       {EACCES, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},    {EEXIST, ERROR_FILE_EXISTS},           {EINVAL, ERROR_INVALID_PARAMETER},
        {EFBIG, ERROR_FILE_TOO_LARGE},    {ENOSPC, ERROR_DISK_FULL},             {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {EROFS, ERROR_WRITE_PROTECT},
        {EBUSY, ERROR_SHARING_VIOLATION},
    };
    for (const Mapping& mapping : MAPPINGS)
        if (mapping.error == error) return os_error_text(static_cast<int>(mapping.code));
    return os_error_text(ERROR_IO_DEVICE);
}

std::string path_display_text(const std::filesystem::path& path) {
    // Unpaired surrogates become U+FFFD in the lenient conversion.
    return wide_to_utf8(path.native(), false);
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(utf8_to_wide(text)); }

// The strict counterpart of path_display_text: no value means the name cannot be written as UTF-8
// without loss. An empty name has to be answered first, because wide_to_utf8 returns an empty
// string both for it and for a failed conversion.
std::optional<std::string> native_to_utf8(const std::filesystem::path::string_type& native) {
    if (native.empty()) return std::string();
    const std::string converted = wide_to_utf8(native, true);
    if (converted.empty()) return std::nullopt;
    return converted;
}

// The narrow arguments go unused, as the process's code page may lack characters of the file name;
// the UTF-16 command line is split again instead. Entry 0 is the program, entry 1 the path, and
// further ones are ignored.
std::optional<std::filesystem::path> initial_path_from_command_line(int, char**) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return std::nullopt;
    std::optional<std::filesystem::path> path;
    if (count >= 2) path = std::filesystem::path(arguments[1]);
    // The array and its strings are one block, released by a single LocalFree after the path has
    // copied its text.
    LocalFree(arguments);
    return path;
}

std::optional<std::filesystem::path> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // The returned length leaves out the terminator when the name fits and equals the buffer
        // size when it was cut short. Only a smaller length is therefore a whole name; otherwise
        // the buffer doubles from 260 to 520 characters and so on.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    DWORD error = 0;
    // A folder is refused before any open, with the same text errno_text gives for EISDIR. A path
    // whose attributes cannot be read passes this test, and open_regular_file then finds the
    // reason.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Result<std::string>::failure(os_error_text(ERROR_ACCESS_DENIED));
    FileHandle file = open_regular_file(path, error);
    if (!file) return Result<std::string>::failure(os_error_text(static_cast<int>(error)));

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return Result<std::string>::failure(os_error_text(static_cast<int>(GetLastError())));
    std::string content;
    // The callback can only return how many bytes it filled, so a failed read leaves its code here
    // to be checked after fill_string returns.
    DWORD read_error = 0;
    try {
        fill_string(content, static_cast<std::size_t>(size.QuadPart), [&](char* data, std::size_t length) {
            std::size_t filled = 0;
            while (filled < length) {
                // ReadFile takes a 32-bit count, so a large file is read in pieces of at most 1
                // GiB: 2.5 GiB takes requests of 1, 1 and 0.5 GiB when each is met in full.
                const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length - filled, 1u << 30));
                DWORD got = 0;
                if (!ReadFile(file.get(), data + filled, chunk, &got, nullptr)) {
                    read_error = GetLastError();
                    break;
                }
                // Success with zero bytes is the end of the file, reached early if it shrank after
                // its size was taken.
                if (got == 0) break;
                filled += got;
            }
            return filled;
        });
    } catch (const std::bad_alloc&) {
        return Result<std::string>::failure(os_error_text(ERROR_NOT_ENOUGH_MEMORY));
    }
    if (read_error != 0) return Result<std::string>::failure(os_error_text(static_cast<int>(read_error)));
    return content;
}

// A view has one owner: the source is left null with size 0, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // The old view goes before the new one is taken over; without the self-assignment test
        // this would unmap the very view being kept.
        if (data_ != nullptr) UnmapViewOfFile(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
}

// Both handles close on return, yet the view stays valid, because a mapped view keeps the mapping
// alive by itself until UnmapViewOfFile.
Result<MappedFile> map_file(const std::filesystem::path& path) {
    DWORD error = 0;
    FileHandle file = open_regular_file(path, error);
    if (!file) return Result<MappedFile>::failure(os_error_text(static_cast<int>(error)));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return Result<MappedFile>::failure(os_error_text(static_cast<int>(GetLastError())));
    MappedFile mapped;
    // CreateFileMappingW refuses an empty file, so one succeeds here without any mapping, and
    // callers must accept a size of 0.
    if (size.QuadPart == 0) return mapped;
    FileHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return Result<MappedFile>::failure(os_error_text(static_cast<int>(GetLastError())));
    void* data = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (data == nullptr) return Result<MappedFile>::failure(os_error_text(static_cast<int>(GetLastError())));
    mapped.data_ = data;
    mapped.size_ = static_cast<std::size_t>(size.QuadPart);
    return mapped;
}

// A file shorter than the buffer is no failure: `count` tells how many bytes are valid, 0 for an
// empty file.
std::optional<FileHead> read_file_head(const std::filesystem::path& path) {
    DWORD error = 0;
    FileHandle file = open_regular_file(path, error);
    if (!file) return std::nullopt;
    FileHead head;
    DWORD got = 0;
    if (!ReadFile(file.get(), head.bytes, sizeof head.bytes, &got, nullptr)) return std::nullopt;
    head.count = got;
    return head;
}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // The size arrives as two 32-bit halves, and the high one must be widened before the shift:
    // high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Built on the first call and kept until the program ends, so the reference stays valid. The last
// list pairs with the YuGothM, meiryo, msgothic list by position; reorder both together.
const FontPaths& font_paths() {
    static const FontPaths paths{
        "C:\\Windows\\Fonts\\segoeui.ttf",
        "C:\\Windows\\Fonts\\segoeuib.ttf",
        "C:\\Windows\\Fonts\\consola.ttf",
        {
            "C:\\Windows\\Fonts\\YuGothM.ttc",
            "C:\\Windows\\Fonts\\meiryo.ttc",
            "C:\\Windows\\Fonts\\msgothic.ttc",
        },
        {
            {"thai", {"C:\\Windows\\Fonts\\LeelawUI.ttf", "C:\\Windows\\Fonts\\tahoma.ttf"}},
            // Emoji outlines (drawn in one colour), else the symbol face.
            {"symbols", {"C:\\Windows\\Fonts\\seguiemj.ttf", "C:\\Windows\\Fonts\\seguisym.ttf"}, true},
        },
        // MS Gothic has no bold face.
        {"C:\\Windows\\Fonts\\YuGothB.ttc", "C:\\Windows\\Fonts\\meiryob.ttc", ""},
    };
    return paths;
}

// Large pages need a privilege ordinary users lack; nothing to hint.
void advise_huge_pages(void* data, std::size_t bytes) {
    (void)data;
    (void)bytes;
}

const char* pdf_engine_file_name() { return "pdfium.dll"; }
const char* executable_file_name() { return "brisklet.exe"; }

std::string out_of_memory_text() { return os_error_text(ERROR_NOT_ENOUGH_MEMORY); }

// The C runtime keeps the Windows error behind its errno in _doserrno. An errno of its own
// (no system call failed) has no Windows text, so it reads as a device I/O error, as does none.
std::string last_io_error_text() {
    // Call this right after the failed operation, as later runtime calls can overwrite both
    // values. With errno at 0, _doserrno is ignored, since it may still hold an earlier failure.
    const unsigned long code = errno != 0 ? _doserrno : 0;
    return os_error_text(static_cast<int>(code != 0 ? code : ERROR_IO_DEVICE));
}

}  // namespace platform

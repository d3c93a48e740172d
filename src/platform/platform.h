#pragma once
// Everything that differs between Windows and POSIX systems lives behind this header.
// posix/ and win32/ each implement all of it; nothing else in the program uses #ifdef _WIN32.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace platform {

// "{system message} (os error {code})", the form every operating-system failure is shown in.
std::string os_error_text(int code);

// os_error_text of an error given as a C library errno value, as the C and C++ libraries
// report them (std::generic_category): the same on POSIX; on Windows, whose codes differ, the
// text of the system error the errno value stands for.
std::string errno_text(int error);

// The text of an error from the C++ library, whichever kind of code it carries.
inline std::string error_code_text(const std::error_code& error) {
    return error.category() == std::generic_category() ? errno_text(error.value()) : os_error_text(error.value());
}

// The operating system's own out-of-memory text, in the same form.
std::string out_of_memory_text();

// os_error_text of what the last failed C library or file stream call left in errno (clear it
// before the call), or of a generic I/O error when it left nothing: streams do not always set
// it. On Windows the system error behind errno.
std::string last_io_error_text();

// A path as text for display: the file-system bytes (POSIX) or UTF-16 (Windows) turned into
// UTF-8, with U+FFFD for what cannot be represented.
std::string path_display_text(const std::filesystem::path& path);

// A path from UTF-8 text (as GLFW delivers dropped files).
std::filesystem::path path_from_utf8(std::string_view text);

// A native path string as UTF-8, or none when it is not valid Unicode.
std::optional<std::string> native_to_utf8(const std::filesystem::path::string_type& native);

// The file to open, taken from the process command line: the first argument after the
// program name, or none. On Windows the wide command line is used, so `argv` is only a
// fallback; on POSIX the argument bytes become the path unchanged.
std::optional<std::filesystem::path> initial_path_from_command_line(int argc, char** argv);

std::optional<std::filesystem::path> executable_path();

// Reads a whole regular file in one piece, sized from its length. Directories, FIFOs,
// sockets and devices are refused without blocking, with an OS error text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// A read-only memory map of a whole regular file; unmapped with the object. Move-only.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    friend Result<MappedFile> map_file(const std::filesystem::path& path);
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Maps a whole regular file (fonts: the pages are shared with the page cache and only the
// ones used are read). An empty file maps to no bytes.
Result<MappedFile> map_file(const std::filesystem::path& path);

struct FileHead {
    unsigned char bytes[8] = {};
    std::size_t count = 0;
};

// One single read of up to 8 bytes from a regular file; none for anything else.
std::optional<FileHead> read_file_head(const std::filesystem::path& path);

// Size reported by the file system for a regular file.
std::optional<std::uint64_t> file_size(const std::filesystem::path& path);

// A fallback face for characters the faces before it lack: the first readable candidate.
struct FallbackFont {
    const char* name;
    std::vector<std::filesystem::path> candidates;
    bool pictures = false;  // emoji and symbols: drawn unhinted
};

// Font files: the regular and bold proportional faces, the monospace face, the
// Japanese-capable fallback candidates in the order they are tried, and the fallbacks after
// it (scripts the others lack, then emoji and symbols), then the Japanese bold faces.
struct FontPaths {
    std::filesystem::path proportional;
    std::filesystem::path proportional_bold;
    std::filesystem::path monospace;
    std::vector<std::filesystem::path> japanese_candidates;
    std::vector<FallbackFont> more_fallbacks = {};
    // The bold face of each Japanese candidate's family, index for index (an empty path where
    // the family has none: its regular face is emboldened instead).
    std::vector<std::filesystem::path> japanese_bold_candidates = {};
};
const FontPaths& font_paths();

// Hints that a large buffer about to be filled should be backed by huge pages: first-touch
// page faults otherwise cost more than decoding a JPEG into it. Only a hint; may do nothing.
void advise_huge_pages(void* data, std::size_t bytes);

// Short platform names shown in user-facing texts.
const char* pdf_engine_file_name();   // "libpdfium.so" / "pdfium.dll"
const char* executable_file_name();   // "brisklet" / "brisklet.exe"

}  // namespace platform

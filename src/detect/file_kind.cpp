#include "detect/file_kind.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "codec/image_decoders.h"
#include "core/ascii.h"
#include "platform/file_extension.h"
#include "platform/file_name.h"
#include "platform/platform.h"

namespace {

// Extensions are written in lower case and without their dot, because lookups compare them byte
// for byte.
struct ExtensionKind {
    std::string_view extension;
    FileKind kind;
};

// Images are the codec's: an extension it has a decoder for is an image.
constexpr std::array EXTENSION_TABLE = {
    ExtensionKind{"md", FileKind::Markdown}, ExtensionKind{"markdown", FileKind::Markdown}, ExtensionKind{"csv", FileKind::Csv},
    ExtensionKind{"pdf", FileKind::Pdf}, ExtensionKind{"txt", FileKind::Text}, ExtensionKind{"log", FileKind::Text},
    ExtensionKind{"rs", FileKind::Text}, ExtensionKind{"js", FileKind::Text}, ExtensionKind{"ts", FileKind::Text},
    ExtensionKind{"py", FileKind::Text}, ExtensionKind{"sh", FileKind::Text}, ExtensionKind{"toml", FileKind::Text},
    ExtensionKind{"json", FileKind::Text}, ExtensionKind{"yaml", FileKind::Text}, ExtensionKind{"yml", FileKind::Text},
    ExtensionKind{"xml", FileKind::Text}, ExtensionKind{"html", FileKind::Text}, ExtensionKind{"htm", FileKind::Text},
    ExtensionKind{"css", FileKind::Text}, ExtensionKind{"bat", FileKind::Text}, ExtensionKind{"ps1", FileKind::Text},
    ExtensionKind{"ini", FileKind::Text}, ExtensionKind{"cfg", FileKind::Text}, ExtensionKind{"conf", FileKind::Text},
    ExtensionKind{"ron", FileKind::Text}, ExtensionKind{"env", FileKind::Text}, ExtensionKind{"lock", FileKind::Text},
    ExtensionKind{"gitignore", FileKind::Text},
};

// The root locale keeps the result independent of the user's language: under Turkish rules "INI"
// would become "ını" and miss the "ini" entry.
std::string full_lowercase(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

std::optional<FileKind> sniff(const std::filesystem::path& path) {
    const auto head = platform::read_file_head(path);
    // A file whose head cannot be read ends like one with an unknown signature, as no kind.
    if (!head) return std::nullopt;
    const unsigned char* b = head->bytes;
    const std::size_t n = head->count;
    const auto starts_with = [&](const char* magic, std::size_t length) {
        // The length is tested first so that bytes beyond the count read are never compared: a
        // 1-byte file fails "BM" without reaching memcmp.
        return n >= length && std::memcmp(b, magic, length) == 0;
    };

    const bool png = starts_with("\x89PNG", 4);
    const bool riff = starts_with("RIFF", 4);
    const bool bmp = starts_with("BM", 2);
    const bool gif = starts_with("GIF8", 4);
    const bool jpeg = starts_with("\xFF\xD8\xFF", 3);
    if (png || riff || bmp || gif || jpeg) return FileKind::Image;
    if (starts_with("%PDF", 4)) return FileKind::Pdf;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lowercase_extension(const std::filesystem::path& path) {
    // ASCII letters come lower-cased already; the root locale's full lower-casing does the rest.
    const std::optional<std::string> extension = file_extension(path);
    if (!extension) return std::nullopt;
    return full_lowercase(*extension);
}

// Expects lower-case input. The codec is asked first, so an extension it decodes is an image
// whatever the table says.
std::optional<FileKind> kind_from_extension(const std::string& extension) {
    if (image_format_for_extension(extension)) return FileKind::Image;
    for (const auto& entry : EXTENSION_TABLE)
        if (entry.extension == extension) return entry.kind;
    return std::nullopt;
}

std::optional<FileKind> kind_from_file_name(std::string_view name) {
    // A name that is a dot and then a table entry (".gitignore", ".env") has no extension, its
    // only dot being its first character, yet it says what it holds just as plainly: both are
    // what follows the last dot.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension = ascii_lower(name.substr(dot + 1));
    // Most extensions are ASCII, and a folder of thousands of files asks this of every name.
    if (!std::all_of(extension.begin(), extension.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        extension = full_lowercase(extension);
    return kind_from_extension(extension);
}

std::optional<FileKind> kind_from_name(const std::filesystem::path& path) {
    const std::filesystem::path name = platform::file_name_of(path);
    if (name.empty()) return std::nullopt;
    return kind_from_file_name(platform::path_display_text(name));
}

std::optional<FileKind> detect_file_kind(const std::filesystem::path& path) {
    if (const auto kind = kind_from_name(path)) return kind;
    return sniff(path);
}

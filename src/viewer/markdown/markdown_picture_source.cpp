#include "viewer/markdown/markdown_picture_source.h"

#include <optional>
#include <string>

#include "core/ascii.h"
#include "platform/platform.h"

namespace {

bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a URL scheme before its ":" (RFC 3986: a letter, then letters, digits, "+", "-"
// or "."), 0 when there is none. One letter is a Windows drive ("C:\pictures"), not a scheme.
std::size_t scheme_length(std::string_view text) {
    if (text.empty() || !is_letter(text[0])) return 0;
    std::size_t end = 1;
    while (end < text.size() && (is_letter(text[end]) || is_digit(text[end]) || text[end] == '+' || text[end] == '-' || text[end] == '.'))
        ++end;
    return end < text.size() && text[end] == ':' && end > 1 ? end : 0;
}

// A network path: Windows would reach for the host (and hand it the user's credentials).
bool is_network_path(std::string_view text) { return text.size() >= 2 && is_slash(text[0]) && is_slash(text[1]); }

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    const char lower = ascii_lower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "%XX" as the byte it stands for; a "%" without two hex digits after it stays as it is. None
// when a NUL byte would result: no file name holds one.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

bool is_drive(std::string_view text) { return text.size() >= 2 && is_letter(text[0]) && text[1] == ':' && (text.size() == 2 || is_slash(text[2])); }

// The path of a file: URL ("file:///dir/a.png", "file://localhost/dir/a.png", "file:/dir/a.png",
// "file:///C:/dir/a.png", "file://C:/dir/a.png"), or none when it names another host.
std::optional<std::string_view> file_url_path(std::string_view rest) {
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/' && is_drive(rest.substr(2))) return rest.substr(2);
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        const std::size_t path_start = rest.find('/', 2);
        const std::string_view host = rest.substr(2, path_start == std::string_view::npos ? std::string_view::npos : path_start - 2);
        if (!host.empty() && !ascii_equal_ignoring_case(host, "localhost")) return std::nullopt;
        rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    }
    // "/C:/pictures/a.png": a Windows drive written the URL way.
    if (!rest.empty() && rest[0] == '/' && is_drive(rest.substr(1))) rest.remove_prefix(1);
    return rest;
}

}  // namespace

bool is_remote_picture_source(std::string_view written) {
    const std::size_t scheme = scheme_length(written);
    if (scheme > 0) return !ascii_equal_ignoring_case(written.substr(0, scheme), "file") || !file_url_path(written.substr(scheme + 1));
    return is_network_path(written);
}

PictureSource resolve_picture_source(std::string_view written, const std::filesystem::path& folder) {
    if (is_remote_picture_source(written)) return {PictureSourceKind::Remote, {}};
    std::string_view path_text = written;
    if (const std::size_t scheme = scheme_length(written); scheme > 0) path_text = *file_url_path(written.substr(scheme + 1));
    path_text = path_text.substr(0, path_text.find_first_of("?#"));
    const std::optional<std::string> decoded = percent_decoded(path_text);
    if (!decoded || decoded->empty()) return {PictureSourceKind::Invalid, {}};
    if (is_network_path(*decoded)) return {PictureSourceKind::Remote, {}};
    const std::filesystem::path path = platform::path_from_utf8(*decoded);
    return {PictureSourceKind::File, path.is_absolute() ? path : folder / path};
}

#include "platform/file_extension.h"

#include "core/ascii.h"
#include "platform/file_name.h"
#include "platform/platform.h"

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    if (!platform::has_file_name(path)) return std::nullopt;
    const std::filesystem::path name = path.filename();
    const auto& native = name.native();
    const std::size_t dot = native.rfind(static_cast<std::filesystem::path::value_type>('.'));
    if (dot == std::filesystem::path::string_type::npos || dot == 0) return std::nullopt;
    const auto extension = platform::native_to_utf8(native.substr(dot + 1));
    if (!extension) return std::nullopt;
    return ascii_lower(*extension);
}

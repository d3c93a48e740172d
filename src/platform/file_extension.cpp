/*
 * Cuts a path's last component after its last dot and lower-cases the rest, so "a/Photo.TAR.GZ/"
 * gives "gz".
 */
#include "platform/file_extension.h"

#include "core/ascii.h"
#include "platform/file_name.h"
#include "platform/platform.h"

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    const std::filesystem::path name = platform::file_name_of(path);
    if (name.empty()) return std::nullopt;
    const auto& native = name.native();
    const std::size_t dot = native.rfind(static_cast<std::filesystem::path::value_type>('.'));
    if (dot == std::filesystem::path::string_type::npos || dot == 0) return std::nullopt;
    // For "name." dot + 1 equals the length, which substr accepts, giving an empty extension.
    const auto extension = platform::native_to_utf8(native.substr(dot + 1));
    if (!extension) return std::nullopt;
    return ascii_lower(*extension);
}

#include "platform/file_extension.h"

#include "platform/platform.h"

std::optional<std::string> file_extension(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    const auto& native = name.native();
    if (native.empty() || name == "..") return std::nullopt;
    const std::size_t dot = native.rfind(static_cast<std::filesystem::path::value_type>('.'));
    if (dot == std::filesystem::path::string_type::npos || dot == 0) return std::nullopt;
    auto extension = platform::native_to_utf8(native.substr(dot + 1));
    if (!extension) return std::nullopt;
    for (char& c : *extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

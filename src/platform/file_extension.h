#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The extension of the path's file name with ASCII letters lower-cased (other characters
// unchanged). None without a file name, for "..", without a dot or with only a leading dot
// (".gitignore"), and when the extension is not valid Unicode. May be empty ("name.").
std::optional<std::string> file_extension(const std::filesystem::path& path);

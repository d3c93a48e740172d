#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class FileKind { Image, Text, Markdown, Csv, Pdf };

// The extension of the path's last component, lower-cased with full Unicode case mapping.
// None for a root, a name without a dot or whose only dot comes first (".bashrc"), and for an
// extension that is not valid Unicode; empty for a name ending in a dot.
std::optional<std::string> lowercase_extension(const std::filesystem::path& path);

std::optional<FileKind> kind_from_extension(const std::string& lowercase_extension);

// The kind the file's name alone gives, by the extension table (also for a whole name that is
// a dot and an entry: ".gitignore", ".env"), without opening it; none when the name says
// nothing. What stepping through a folder offers.
std::optional<FileKind> kind_from_name(const std::filesystem::path& path);

// The same for a file name as UTF-8 text (U+FFFD for what is not Unicode).
std::optional<FileKind> kind_from_file_name(std::string_view name);

// kind_from_name first; otherwise one read of at most 8 bytes is sniffed. None means
// unsupported.
std::optional<FileKind> detect_file_kind(const std::filesystem::path& path);

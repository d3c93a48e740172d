#pragma once
// Where the picture of a Markdown image reference is. Only files on this machine are read: a
// URL with a scheme other than file:, a file: URL naming another host and a network path
// ("//host/..." or "\\host\...") are remote and never fetched.

#include <filesystem>
#include <string_view>

enum class PictureSourceKind : unsigned char { File, Remote, Invalid };

struct PictureSource {
    PictureSourceKind kind = PictureSourceKind::Invalid;
    std::filesystem::path path;  // for a file: absolute, or joined to the document's folder
};

// `written`, the source as the document gives it: a path relative to `folder` (the document's
// own), an absolute path or a file: URL, percent-encoded or not, less any "?query" and
// "#fragment". Only text is looked at here; nothing is opened.
PictureSource resolve_picture_source(std::string_view written, const std::filesystem::path& folder);

// Whether `written` is remote by the look of its start (a scheme other than file:, a file: URL
// of another host, a network path): cheap, no decoding. A source that is remote only once
// decoded ("%2F%2Fhost/...") is found so by resolve_picture_source.
bool is_remote_picture_source(std::string_view written);

#include "viewer/text/text_loader.h"

#include <memory>
#include <utility>

#include "codec/text_decoding.h"
#include "core/lines.h"
#include "core/utf8.h"
#include "viewer/text/text_growth.h"

namespace {

// A file the mapping cannot take (an empty one, whose size the system may not tell, as for
// files of /proc; a file system without mappings): read whole, as every text once was.
Result<TextDoc> load_by_reading(const std::filesystem::path& path, const WorkPass& pass) {
    auto file = read_text_file(path, pass);
    if (!file) return Result<TextDoc>::failure(file.error());
    TextDoc document;
    document.line_count = count_lines(file.value().text);
    document.file_size = file.value().file_size;
    document.text = std::move(file.value().text);
    return document;
}

// A short file whole, now: a copy of its own bytes when they are UTF-8, else decoded. A copy,
// not the mapping: a program that rewrites the file in place must not change what is shown
// (the last good version stays until the reload), and a megabyte costs nothing to copy.
void take_whole(TextDoc& document, const platform::GuardedMapping& mapping, const WorkPass& pass) {
    const std::string_view bytes = mapping.bytes();
    const TextMark mark = find_text_mark(bytes);
    const std::string_view rest = bytes.substr(mark.length);
    if ((mark.encoding.empty() || mark.encoding == "UTF-8") && utf8::is_valid(rest)) {
        document.text = std::string(rest);
    } else {
        document.text = decode_text(bytes, pass);
    }
    document.line_count = count_lines(document.text.view());
}

}  // namespace

Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass) {
    return load_text_document(path, pass, TextReadOptions{});
}

Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass, const TextReadOptions& options) {
    auto mapped = platform::map_file_guarded(path);
    if (!mapped || mapped.value().bytes().empty()) return load_by_reading(path, pass);
    auto mapping = std::make_shared<const platform::GuardedMapping>(std::move(mapped).value());
    TextDoc document;
    document.file_size = mapping->bytes().size();
    document.watch.path = path;
    document.watch.stamp = platform::file_stamp(path);
    if (document.file_size <= options.small_file_bytes) {
        take_whole(document, *mapping, pass);
    } else {
        start_text_growth(document, std::move(mapping), options, pass);
    }
    return document;
}

/*
 * Builds a TextDoc from a file, or passes the reader's error on.
 */
#include "viewer/text/text_loader.h"

#include "codec/text_decoding.h"
#include "core/lines.h"

Result<TextDoc> load_text_document(const std::filesystem::path& path, const WorkPass& pass) {
    auto file = read_text_file(path, pass);
    if (!file) return Result<TextDoc>::failure(file.error());
    // Counted first, because the text is moved out below.
    const std::size_t lines = count_lines(file.value().text);
    return TextDoc{std::move(file.value().text), lines, file.value().file_size};
}

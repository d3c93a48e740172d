/*
 * Reads and decodes a file, then packs its text, line count, size and folder into a document; a
 * failed read is handed on with its error.
 */
#include "viewer/markdown/markdown_loader.h"

#include "codec/text_decoding.h"
#include "core/lines.h"

Result<MarkdownDoc> load_markdown_document(const std::filesystem::path& path) {
    auto file = read_text_file(path);
    if (!file) return Result<MarkdownDoc>::failure(file.error());
    MarkdownDoc markdown;
    // Counted first, because the next line moves the text away.
    markdown.line_count = count_lines(file.value().text);
    markdown.source = std::move(file.value().text);
    markdown.file_size = file.value().file_size;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When no absolute path can be had, the folder comes from the path as given.
    markdown.folder = (error ? path : absolute).parent_path();
    return markdown;
}

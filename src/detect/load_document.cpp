#include "detect/load_document.h"

#include <new>

#include "core/lines.h"
#include "detect/file_kind.h"
#include "platform/platform.h"
#include "viewer/csv/csv_document.h"
#include "viewer/img/image_loader.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/text/text_decoding.h"

namespace {

struct DecodedFile {
    std::string text;  // UTF-8
    std::uint64_t file_size = 0;
};

// Text, Markdown and CSV share the read and the decoding.
Result<DecodedFile> read_text_file(const std::filesystem::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return Result<DecodedFile>::failure(bytes.error());
    const std::uint64_t file_size = bytes.value().size();
    // Valid UTF-8 keeps its buffer; anything else is decoded and the raw bytes go with `bytes`.
    return DecodedFile{decode_text(std::move(bytes).value()), file_size};
}

Document load_text_document(const std::filesystem::path& path) {
    auto file = read_text_file(path);
    if (!file) return error_document(file.error());
    const std::size_t lines = count_lines(file.value().text);
    return TextDoc{std::move(file.value().text), lines, file.value().file_size};
}

Document load_markdown_document(const std::filesystem::path& path) {
    auto file = read_text_file(path);
    if (!file) return error_document(file.error());
    MarkdownDoc markdown;
    markdown.line_count = count_lines(file.value().text);
    markdown.source = std::move(file.value().text);
    markdown.file_size = file.value().file_size;
    return markdown;
}

Document load_csv_document(const std::filesystem::path& path) {
    auto file = read_text_file(path);
    if (!file) return error_document(file.error());
    return build_csv_document(std::move(file.value().text), file.value().file_size);
}

Document load_detected_document(const std::filesystem::path& path, TextureStore& textures) {
    const auto kind = detect_file_kind(path);
    if (!kind) return error_document("非対応のファイル形式: " + platform::path_display_text(path));
    switch (*kind) {
        case FileKind::Image:
            return load_image_document(path, textures);
        case FileKind::Pdf:
            return load_pdf_document(path);
        case FileKind::Text:
            return load_text_document(path);
        case FileKind::Markdown:
            return load_markdown_document(path);
        case FileKind::Csv:
            return load_csv_document(path);
    }
    return error_document("非対応のファイル形式: " + platform::path_display_text(path));
}

}  // namespace

Document load_document(const std::filesystem::path& path, TextureStore& textures) {
    // The one place running out of memory is caught while loading: a file too large for this
    // machine becomes the Error document instead of ending the program.
    try {
        return load_detected_document(path, textures);
    } catch (const std::bad_alloc&) {
        return error_document(platform::out_of_memory_text());
    }
}

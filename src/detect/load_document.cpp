#include "detect/load_document.h"

#include <cstring>

#include "detect/file_kind.h"
#include "platform/platform.h"
#include "viewer/csv/csv_document.h"
#include "viewer/img/image_loader.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/text/text_decoding.h"

std::size_t count_lines(std::string_view text) {
    // memchr is vectorised in libc and several times faster than a byte loop on large logs.
    std::size_t breaks = 0;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (cursor < end) {
        const void* found = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
        if (found == nullptr) break;
        ++breaks;
        cursor = static_cast<const char*>(found) + 1;
    }
    const bool unterminated_tail = !text.empty() && text.back() != '\n';
    return breaks + (unterminated_tail ? 1 : 0);
}

Document load_document(const std::filesystem::path& path, TextureStore& textures) {
    const auto kind = detect_file_kind(path);
    if (!kind) return error_document("非対応のファイル形式: " + platform::path_display_text(path));

    switch (*kind) {
        case FileKind::Image:
            return load_image_document(path, textures);
        case FileKind::Pdf:
            return load_pdf_document(path);
        case FileKind::Text:
        case FileKind::Markdown:
        case FileKind::Csv:
            break;
    }

    auto bytes = platform::read_whole_file(path);
    if (!bytes) return error_document(bytes.error());
    const std::uint64_t file_size = bytes.value().size();
    // Valid UTF-8 keeps its buffer; anything else is decoded and the raw bytes go with `bytes`.
    std::string text = decode_text(std::move(bytes).value());

    switch (*kind) {
        case FileKind::Text: {
            const std::size_t lines = count_lines(text);
            return TextDoc{std::move(text), lines, file_size};
        }
        case FileKind::Markdown: {
            MarkdownDoc markdown;
            markdown.line_count = count_lines(text);
            markdown.source = std::move(text);
            markdown.file_size = file_size;
            return markdown;
        }
        default:
            return build_csv_document(std::move(text), file_size);
    }
}

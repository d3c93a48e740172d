#pragma once
// The one loaded file: everything the viewer shows, including the view state the views
// change. Replacing the Document releases all of it (pixels, textures) at once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "detect/gpu_texture.h"
#include "detect/markdown_render_cache.h"
#include "detect/pixel_image.h"
#include "detect/text_layout_cache.h"
#include "detect/csv_records.h"
#include "detect/table_layout.h"

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct ImageDoc {
    TiledTexture texture;  // the picture as currently displayed (rotated)
    PixelImage image;    // as decoded, unrotated
    std::filesystem::path path;
    float display_width = 0.0f;  // pixels, after rotation
    float display_height = 0.0f;
    Vec2 pan;                    // image centre relative to the view centre, logical pixels
    std::uint64_t file_size = 0;
    float zoom = -1.0f;          // -1: fit to the view when first displayed
    std::uint16_t rotation = 0;  // clockwise degrees: 0, 90, 180, 270
};

struct TextDoc {
    std::string text;  // UTF-8
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float font_size = 14.0f;  // points
    TextLayoutCache layout;   // filled by the text view; never part of the content
};

struct MarkdownDoc {
    std::string source;  // UTF-8
    MarkdownRenderCache render_cache;
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float scale = 1.0f;
    bool show_raw = false;
};

// A CSV table. The cells live in one arena (see CsvRecords); rows are shown through
// row_order, which sorting rewrites instead of moving cells.
struct CsvDoc {
    CsvRecords records;         // every record in file order; record 0 is the header, the rest are the rows
    OffsetList row_order;       // per shown row, its index among the rows in file order; empty while unsorted
    std::size_t column_count = 0;      // longest of header and rows
    std::vector<bool> amount_columns;  // column_count entries
    std::optional<std::size_t> sort_column;
    bool sort_ascending = true;
    std::uint64_t file_size = 0;
    float font_size = 14.0f;  // points
    CsvTableLayout layout;

    std::size_t row_count() const { return records.record_count() == 0 ? 0 : records.record_count() - 1; }
    std::size_t header_length() const { return records.record_count() == 0 ? 0 : records.field_count(0); }
    // Empty beyond the header's end.
    std::string_view header(std::size_t column) const { return column < header_length() ? records.field(0, column) : std::string_view(); }
    // The record shown as row `row` (0 = first row below the header).
    std::size_t row_record(std::size_t row) const { return 1 + (row_order.empty() ? row : row_order[row]); }
    std::size_t row_length(std::size_t row) const { return records.field_count(row_record(row)); }
    // Empty beyond the row's end.
    std::string_view cell(std::size_t row, std::size_t column) const { return records.field(row_record(row), column); }
};

struct PageSize {
    float width = 0.0f;  // PDF points
    float height = 0.0f;
};

// A rendered page held losslessly compressed: a long document keeps every page without
// needing 11 MB of memory for each. Unpacked when shown or written by a tool.
struct PackedPage {
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0;
    std::vector<std::uint8_t> data;  // one zstd frame of width * height * 4 premultiplied RGBA bytes
    // Why the page was not rendered (a time or memory bound), shown in its place; data is
    // then empty and width x height the size it would have had.
    std::string placeholder;
};

struct PdfDoc {
    std::vector<PackedPage> pages;  // one per page, 1400 pixels wide, unturned
    std::vector<std::optional<TiledTexture>> page_textures;  // turned by the view rotation, uploaded when first shown
    std::filesystem::path path;
    std::vector<PageSize> page_sizes;
    std::size_t current_page = 0;
    std::uint64_t file_size = 0;
    float zoom = 1.0f;
    std::uint16_t rotation = 0;  // clockwise degrees
    // Why the document shows fewer pages than it has, for the frame update to tell the user;
    // empty when every page loaded.
    std::string load_notice;
};

struct ErrorDoc {
    std::string message;  // UTF-8, may hold line breaks
};

using Document = std::variant<ImageDoc, TextDoc, MarkdownDoc, CsvDoc, PdfDoc, ErrorDoc>;

inline Document error_document(std::string message) { return ErrorDoc{std::move(message)}; }

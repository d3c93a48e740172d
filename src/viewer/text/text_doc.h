#pragma once
// An open text file, decoded to UTF-8, with the view state the text view changes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/guarded_mapping.h"
#include "toolkit/type_sizes.h"
#include "viewer/text/text_content.h"
#include "viewer/text/text_reader.h"
#include "viewer/text_grid_cache.h"

// The reading of a long file's rest (viewer/text/text_growth.h); the deleter stops it.
struct TextGrowth;
struct TextGrowthEnd {
    void operator()(TextGrowth* growth) const;
};

// What became of the file after it was opened, for the one notice the view gives about it.
struct TextFileWatch {
    std::filesystem::path path;                // empty: a text of no file
    std::optional<platform::FileStamp> stamp;  // as the file was opened
    double looked_at = -1.0;                   // frame time of the last look
    TextTrouble trouble = TextTrouble::None;   // found by the reader or the view
    bool told = false;
};

struct TextDoc {
    TextContent text;  // UTF-8; the part read so far while `growth` runs
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float font_size = BODY_POINTS;
    TextLayoutCache layout;   // filled by the text view, or by the growth as it reads; never part of the content
    std::unique_ptr<TextGrowth, TextGrowthEnd> growth;  // while the rest of a long file is read; null once whole
    TextFileWatch watch;
};

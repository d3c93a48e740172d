#pragma once
// An open text file, decoded to UTF-8, with the view state the text view changes.

#include <cstdint>
#include <string>

#include "toolkit/type_sizes.h"
#include "viewer/text_grid_cache.h"

struct TextDoc {
    std::string text;  // UTF-8
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float font_size = BODY_POINTS;
    TextLayoutCache layout;   // filled by the text view; never part of the content
};

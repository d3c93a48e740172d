#pragma once
// An open Markdown file: its source and everything the Markdown view derives from it.

#include <cstdint>
#include <string>

#include "viewer/markdown/markdown_render_cache.h"

struct MarkdownDoc {
    std::string source;  // UTF-8
    MarkdownRenderCache render_cache;
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float scale = 1.0f;
    bool show_raw = false;
};

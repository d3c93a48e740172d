#pragma once
// An open Markdown file: its source and everything the Markdown view derives from it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "viewer/markdown/markdown_find.h"
#include "viewer/markdown/markdown_pictures.h"
#include "viewer/markdown/markdown_render_cache.h"
#include "viewer/markdown/markdown_selection.h"

struct MarkdownDoc {
    std::string source;  // UTF-8
    std::filesystem::path folder;  // the file's own, where relative picture paths start
    MarkdownRenderCache render_cache;
    MarkdownPictures pictures;  // read as the view comes near them
    MarkdownFind find;          // the find bar's matches
    MarkdownSelection selection;  // in the rendered text
    std::size_t line_count = 0;
    std::uint64_t file_size = 0;
    float scale = 1.0f;
    bool show_raw = false;
};

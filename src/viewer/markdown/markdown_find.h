#pragma once
// The find bar over a Markdown document: in the rendered view the text as shown (the blocks'
// runs, never the markup), in the source view the source as written.

#include <cstdint>
#include <optional>

#include "codec/text_search.h"
#include "viewer/find_bar.h"
#include "viewer/find_results.h"

struct MarkdownDoc;

// A match in the rendered text: bytes [begin, end) of MarkdownModel::text, in block `block`.
// Runs lie in the text in document order, so the offsets order the matches as they are read.
struct MarkdownMatch {
    std::uint32_t block = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool operator<(const MarkdownMatch& other) const { return begin < other.begin; }
};

// A match in the source: bytes [begin, end).
struct SourceMatch {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool operator<(const SourceMatch& other) const { return begin < other.begin; }
};

// What the find bar found in the document, kept with it.
struct MarkdownFind {
    FindResults<MarkdownMatch> rendered;
    FindResults<SourceMatch> source;
    std::optional<TextMatcher> matcher;  // for the query being searched
    std::size_t next_block = 0;          // where the rendered search goes on
    SearchProgress source_progress;      // where the source search stands
};

FindStatus find_in_markdown(MarkdownDoc& document, const FindRequest& request, double seconds);

#include "viewer/markdown/markdown_find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "viewer/markdown/markdown_doc.h"
#include "viewer/markdown/markdown_parse.h"

namespace {

MarkdownDoc document_of(std::string source) {
    MarkdownDoc document;
    document.source = std::move(source);
    return document;
}

FindRequest request(std::string_view query, std::uint64_t generation, FindStep step = FindStep::None) {
    FindRequest r;
    r.query = query;
    r.generation = generation;
    r.step = step;
    return r;
}

// The rendered text of each match, as the view highlights it.
std::vector<std::string> rendered_matches(const MarkdownDoc& document) {
    std::vector<std::string> texts;
    for (const MarkdownMatch& match : document.find.rendered.matches())
        texts.push_back(document.render_cache.model.text.substr(match.begin, match.end - match.begin));
    return texts;
}

}  // namespace

// The rendered view searches the text as shown: emphasis, code spans, link texts and table
// cells, never the markup or a link's target; the source view searches what is written.
TEST(MarkdownFind, RenderedTextIsSearchedAndTheSourceAsWritten) {
    struct Case {
        const char* name;
        const char* source;
        const char* query;
        std::vector<std::string> rendered;
        std::size_t in_source;
    };
    const Case CASES[] = {
        {"a word split by emphasis", "a **time**out here\n", "timeout", {"timeout"}, 0},
        {"a code span", "see `timeout` now\n", "timeout", {"timeout"}, 1},
        {"a link's text but not its target", "[the timeout](https://example.org/timeout)\n", "timeout", {"timeout"}, 2},
        {"markup is not text", "**bold** and *it*\n", "**", {}, 2},
        {"table cells, header too", "| Timeout | b |\n|---|---|\n| x | timeout |\n", "timeout", {"Timeout", "timeout"}, 2},
        {"a capital makes it exact", "Timeout timeout\n", "Timeout", {"Timeout"}, 1},
        {"full-width matches half-width", "ＴＩＭＥＯＵＴ\n", "timeout", {"ＴＩＭＥＯＵＴ"}, 1},
        {"no match across two paragraphs", "time\n\nout\n", "timeout", {}, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        MarkdownDoc document = document_of(c.source);
        const FindStatus rendered = find_in_markdown(document, request(c.query, 1), HUGE_VAL);
        EXPECT_EQ(rendered_matches(document), c.rendered);
        EXPECT_FALSE(rendered.counting);
        EXPECT_EQ(rendered.total, c.rendered.size());

        document.show_raw = true;
        const FindStatus source = find_in_markdown(document, request(c.query, 1), HUGE_VAL);
        EXPECT_EQ(source.total, c.in_source);
    }
}

// A long document is searched a bounded stretch at a time; stepping keeps to what is found and
// the whole count equals one search at once.
TEST(MarkdownFind, ALongDocumentIsSearchedInSteps) {
    std::string source;
    for (int i = 0; i < 20000; ++i) source += "paragraph " + std::to_string(i) + " with a needle\n\n";
    MarkdownDoc stepped = document_of(source);
    FindStatus status = find_in_markdown(stepped, request("needle", 1), 0.0);
    EXPECT_TRUE(status.counting);
    EXPECT_GT(status.total, 0u);
    EXPECT_LT(status.total, 20000u);
    EXPECT_EQ(status.current, 1u);
    int frames = 1;
    while (status.counting) {
        status = find_in_markdown(stepped, request("needle", 1), 0.0);
        ++frames;
    }
    EXPECT_GT(frames, 2);
    EXPECT_EQ(status.total, 20000u);

    status = find_in_markdown(stepped, request("needle", 1, FindStep::Previous), 0.0);
    EXPECT_EQ(status.current, 20000u);  // round to the last
    EXPECT_EQ(status.wrapped, FindWrap::ToEnd);

    // An empty query: nothing found, nothing counting.
    status = find_in_markdown(stepped, request("", 2), 0.0);
    EXPECT_EQ(status.total, 0u);
    EXPECT_FALSE(status.counting);
}

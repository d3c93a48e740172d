// Inline shapes md4c parses in more than linear time are cut to plain text past a bound, and
// show as written; real documents, however many marks they hold, are parsed as written.

#include <gtest/gtest.h>

#include <string>

#include "viewer/markdown/markdown_mark_bounds.h"
#include "viewer/markdown/markdown_parse.h"

namespace {

using markdown_parse_detail::BLOCK_MARK_LIMIT;
using markdown_parse_detail::find_plain_stretches;
using markdown_parse_detail::may_pass_mark_bounds;

std::string repeated(std::string_view piece, std::size_t times, std::string_view separator = "") {
    std::string out;
    out.reserve((piece.size() + separator.size()) * times);
    for (std::size_t i = 0; i < times; ++i) {
        if (i > 0) out += separator;
        out += piece;
    }
    return out;
}

// All runs' text, in order: what the document shows, breaks and all.
std::string shown(const MarkdownModel& model) {
    std::string text;
    for (const MarkdownRun& run : model.runs) text += model.run_text(run);
    return text;
}

std::size_t runs_where(const MarkdownModel& model, bool (*test)(const MarkdownRun&)) {
    std::size_t count = 0;
    for (const MarkdownRun& run : model.runs) count += test(run) ? 1 : 0;
    return count;
}

bool is_link(const MarkdownRun& run) { return run.link >= 0; }
bool is_italic(const MarkdownRun& run) { return (run.style & MARKDOWN_ITALIC) != 0; }

TEST(MarkdownMarkBounds, MarksPastABoundShowAsWritten) {
    struct Case {
        const char* name;
        std::string piece;        // repeated `times` times, one paragraph
        std::string separator;    // between pieces ("\n" shows as a space)
        std::size_t times;
        std::string after;        // what follows the paragraph
        std::string marked;       // a piece as shown while its marks work
        bool (*works)(const MarkdownRun&);
        std::size_t working = 0;  // pieces whose marks work, when the bound fixes it
    };
    const Case CASES[] = {
        // Each pair walks the paragraph's lines from the first: quadratic in the lines.
        {"a link on each of 20,000 lines", "[a](b)", "\n", 20'000, "\n", "a", is_link},
        {"a reference on each of 20,000 lines", "[a]", "\n", 20'000, "\n\n[a]: /x\n", "a", is_link},
        // Each web address looks ahead over every mark after it in the paragraph.
        {"a web address on each of 20,000 lines", "https://example.org/page", "\n", 20'000, "\n", "https://example.org/page", is_link},
        {"20,000 web addresses on one line", "www.example.org", " ", 20'000, "\n", "www.example.org", is_link},
        {"60,000 links on one line", "[a](b)", " ", 60'000, "\n", "a", is_link, BLOCK_MARK_LIMIT / 2},
        {"60,000 emphasised words", "*a*", " ", 60'000, "\n", "a", is_italic, BLOCK_MARK_LIMIT / 2},
        {"30,000 emphasised and struck pairs", "_a_ ~b~", " ", 30'000, "\n", "a b", is_italic, BLOCK_MARK_LIMIT / 4},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string source = repeated(c.piece, c.times, c.separator) + c.after;
        ASSERT_FALSE(find_plain_stretches(source).empty());
        const MarkdownModel model = parse_markdown(source);
        // The first pieces work as they always did, the rest show as written.
        const std::size_t working = runs_where(model, c.works);
        EXPECT_GT(working, 0u);
        EXPECT_LT(working, c.times);
        if (c.working > 0) {
            EXPECT_EQ(working, c.working);
        }
        const std::string expected = repeated(c.marked, working, " ") + " " + repeated(c.piece, c.times - working, " ");
        EXPECT_EQ(shown(model), expected);
    }
}

TEST(MarkdownMarkBounds, BracketsThatNeverMakeALinkShowEveryOne) {
    struct Case {
        const char* name;
        std::string source;
        std::string shown;
    };
    const std::string nested = repeated("[", 3'000) + repeated("]", 3'000);
    const Case CASES[] = {
        // md4c hashes each pair's whole text to look it up: quadratic in the depth.
        {"nested 3,000 deep under a definition", "[x]: /x\n\n" + nested + "\n", nested},
        {"150,000 open brackets", repeated("[", 150'000) + "\n", repeated("[", 150'000)},
        {"150,000 open brackets, one a line", repeated("[", 150'000, "\n") + "\n", repeated("[", 150'000, " ")},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(find_plain_stretches(c.source).empty());
        const MarkdownModel model = parse_markdown(c.source);
        EXPECT_EQ(shown(model), c.shown);
        EXPECT_TRUE(model.links.empty());
    }
}

// Plain marks are seen by md4c as another character at the same place; what shows, in code,
// after an escape or in a link's target, is the source as written.
TEST(MarkdownMarkBounds, PlainMarksKeepCodeEscapesAndTargetsAsWritten) {
    const std::string opened = repeated("[", BLOCK_MARK_LIMIT);
    const MarkdownModel model = parse_markdown(opened + " `[x]` \\[y\\] &amp; [z](w) *v*\n");
    EXPECT_EQ(shown(model), opened + " [x] [y] & [z](w) v");
    EXPECT_TRUE(model.links.empty());
    bool code = false, italic = false;
    for (const MarkdownRun& run : model.runs) {
        code = code || ((run.style & MARKDOWN_CODE) != 0 && model.run_text(run) == "[x]");
        italic = italic || (is_italic(run) && model.run_text(run) == "v");
    }
    EXPECT_TRUE(code);
    EXPECT_TRUE(italic);

    // Marks in code spans and raw HTML count towards the bound (md4c may read them otherwise in
    // the copy); they show as written all the same.
    const std::string brackets = repeated("[]", BLOCK_MARK_LIMIT);
    const MarkdownModel hidden = parse_markdown("`" + brackets + "` <b title=\"" + brackets + "\">x</b> [a](b)\n");
    EXPECT_EQ(shown(hidden), brackets + " <b title=\"" + brackets + "\">x</b> [a](b)");
    EXPECT_TRUE(hidden.links.empty());

    // A link before the bound keeps its target whole, though the bound falls inside it.
    const MarkdownModel target = parse_markdown(repeated("[", BLOCK_MARK_LIMIT - 2) + " [a](b[c)\n");
    ASSERT_EQ(target.links.size(), 1u);
    EXPECT_EQ(target.links[0], "b[c");
}

// md4c reads the copy whose marks are plain to find the blocks; where it would read raw HTML, an
// autolink or a definition differently there, what it hides in the copy is not trusted.
TEST(MarkdownMarkBounds, WhatTheCopyHidesOtherwiseStillCounts) {
    struct Case {
        const char* name;
        std::string opening;  // holds a backtick md4c hides, but would not in the copy
    };
    const Case CASES[] = {
        {"an address whose name has an underscore", "<x_y`z@example.org>\n"},
        {"a definition with its title in parentheses", "[x]: /x (`)\n"},
        {"a definition with a backtick in its title", "[x]: /x \"`\"\n"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // In the copy, the hidden backtick and the last one make all the links code.
        const std::string source = c.opening + repeated("see [a](b)", 20'000, "\n") + " ` end\n";
        EXPECT_FALSE(find_plain_stretches(source).empty());
        const std::size_t links = runs_where(parse_markdown(source), is_link);
        EXPECT_GT(links, 0u);
        EXPECT_LT(links, 20'000u);
    }
}

// md4c resolves a table row's links over the whole row before it splits it into cells, cells past
// the table's width and all.
TEST(MarkdownMarkBounds, ATableRowIsWeighedWhole) {
    const std::string nested = repeated("[", 3'000) + repeated("]", 3'000);
    struct Case {
        const char* name;
        std::string row;
    };
    const Case CASES[] = {
        {"brackets in a cell past the table's width", "| a | " + nested + " |"},
        {"brackets the copy reads as code", "| <x_y`z@example.org> `|` " + nested + " ` |"},
        {"brackets in a row with no text the copy reports", "| | " + nested + " |"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string source = "[x]: /x\n\n| h |\n|---|\n" + c.row + "\n";
        EXPECT_FALSE(find_plain_stretches(source).empty());
    }
}

TEST(MarkdownMarkBounds, TheBoundIsInclusive) {
    struct Case {
        const char* name;
        std::string piece;
        std::size_t plain_from;  // offset of the first plain mark past the bound
    };
    const Case CASES[] = {
        {"brackets", "[", BLOCK_MARK_LIMIT},
        {"delimiters", "a_", 2 * BLOCK_MARK_LIMIT + 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(find_plain_stretches(repeated(c.piece, BLOCK_MARK_LIMIT)).empty());
        const auto stretches = find_plain_stretches(repeated(c.piece, BLOCK_MARK_LIMIT + 1));
        ASSERT_EQ(stretches.size(), 1u);
        EXPECT_EQ(stretches[0].begin, c.plain_from);
    }
}

// Documents whose marks md4c reads in linear time: long tables and lists of links or addresses,
// blocks of definitions, code blocks. The quick estimate cannot clear those (it sees runs of
// lines, not blocks); the exact count must, or links would go.
TEST(MarkdownMarkBounds, RealDocumentsWithManyMarksAreParsedAsWritten) {
    struct Case {
        const char* name;
        std::string source;
        std::size_t links;  // runs that link
    };
    std::string table = "| name | kind | note |\n|---|---|---|\n", list, addresses, definitions, uses;
    for (int i = 0; i < 30'000; ++i) {
        const std::string n = std::to_string(i);
        table += "| [entry " + n + "](https://example.org/" + n + ") | *kind* | `code_" + n + "` |\n";
        list += "- [entry " + n + "](https://example.org/" + n + ") _note_\n";
        addresses += "* https://example.org/" + n + " or www.example.org/" + n + "\n";
        definitions += "[r" + n + "]: https://example.org/" + n + " \"entry " + n + "\"\n";
        if (i % 10 == 0) uses += "[r" + n + "] and [text][r" + n + "]\n";
    }
    const Case CASES[] = {
        {"a table of 30,000 links", table, 30'000},
        {"a list of 30,000 links", list, 30'000},
        {"a list of 60,000 web addresses", addresses, 60'000},
        {"30,000 definitions before their uses", definitions + uses, 6'000},
        {"30,000 definitions after their uses", uses + "\n" + definitions, 6'000},
        {"a code block of 150,000 brackets", "```\n" + repeated("[[]] {} **", 37'500, "\n") + "\n```\n[a](b)\n", 1},
        {"150,000 escaped brackets", repeated("\\[", 150'000) + " [a](b)\n", 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(find_plain_stretches(c.source).empty());
        EXPECT_EQ(runs_where(parse_markdown(c.source), is_link), c.links);
    }
    EXPECT_TRUE(may_pass_mark_bounds(table));
    EXPECT_TRUE(may_pass_mark_bounds(addresses));
    EXPECT_TRUE(may_pass_mark_bounds(definitions + uses));
}

// md4c reads a long target under a short name (markdown_long_targets.h) while the marks of the
// same document are bounded: both still show as written.
TEST(MarkdownMarkBounds, LongTargetsAndBoundedMarksTogether) {
    const std::string target(5'000, 'x');
    const std::string source = "[x]: " + target + "\n\n[x]\n\n" + repeated("[a](b)", 60'000, " ") + "\n";
    const MarkdownModel model = parse_markdown(source);
    ASSERT_FALSE(model.runs.empty());
    ASSERT_GE(model.runs[0].link, 0);
    EXPECT_EQ(model.links.at(static_cast<std::size_t>(model.runs[0].link)), target);
    EXPECT_EQ(runs_where(model, is_link), 1 + BLOCK_MARK_LIMIT / 2);
}

}  // namespace

#include "viewer/text_grid_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "viewer/text_line_scan.h"

namespace {

using namespace std::string_literals;

// All visual rows of `text` at `columns`, as strings, found through locate_row.
std::vector<std::string> rows_of(const std::string& text, int columns, std::shared_ptr<const CellWidths> widths = nullptr) {
    TextLayoutCache cache;
    set_cell_widths(cache, std::move(widths));
    build_line_index(text, cache.index);
    const TextWrap& wrap = wrap_for(text, cache, columns);
    std::vector<std::string> rows;
    for (std::uint64_t r = 0; r < wrap.total_rows(); ++r) {
        const RowCursor row = locate_row(text, cache.index, wrap, r);
        rows.push_back(text.substr(row.begin, row.end - row.begin));
    }
    return rows;
}

TEST(TextLayout, WrapsBetweenWordsOnACellGrid) {
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<std::string> rows;
    };
    const Case CASES[] = {
        {"empty text has no rows", "", 10, {}},
        {"one line feed is one empty line", "\n", 10, {""}},
        {"CR LF and LF end lines; a lone CR stays", "ab\r\ncd\ne\rf", 10, {"ab", "cd", "e\rf"}},
        {"ASCII wraps at the column count", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"wide characters take two cells", "日本語です", 5, {"日本", "語で", "す"}},
        {"a wide character never splits across rows", "a日本", 2, {"a", "日", "本"}},
        {"tabs advance to multiples of eight", "\tx\ty", 12, {"\tx\t", "y"}},
        {"control characters take two cells", "ab\x01" "cd", 4, {"ab\x01", "cd"}},
        {"combining marks take none", "e\xCC\x81" "e\xCC\x81" "e", 2, {"e\xCC\x81" "e\xCC\x81", "e"}},
        {"a width of one still makes progress on wide characters", "日本", 1, {"日", "本"}},
        // Rows break between words.
        {"words stay whole", "the quick brown fox", 10, {"the quick ", "brown fox"}},
        {"a row that is exactly full", "abcd efgh", 4, {"abcd ", "efgh"}},
        {"a full row with nothing after it", "abcd", 4, {"abcd"}},
        {"spaces at the break hang at the row's end", "ab    cd", 4, {"ab    ", "cd"}},
        {"a run of spaces longer than a row wraps", "a          b", 3, {"a     ", "     ", "b"}},
        {"leading spaces are the row's own", "  abcdef", 4, {"  ", "abcd", "ef"}},
        {"a break after a hyphen inside a word", "well-known fact", 8, {"well-", "known ", "fact"}},
        {"no break after a hyphen before a digit", "on 2026-12-16 ok", 12, {"on ", "2026-12-16 ", "ok"}},
        {"no break after a hyphen that starts a word", "go -verbose", 8, {"go ", "-verbose"}},
        {"a word longer than the row breaks by character", "a verylongword", 5, {"a ", "veryl", "ongwo", "rd"}},
        {"never before closing punctuation, even after a space", "foo bar )", 8, {"foo ", "bar )"}},
        {"a break after a space before a hyphen", "x y -z", 4, {"x y ", "-z"}},
        {"CJK breaks between characters", "日本語の文章です", 6, {"日本語", "の文章", "です"}},
        {"no CJK break before a closing mark", "日本語。です", 6, {"日本", "語。で", "す"}},
        {"no CJK break after an opening bracket", "ああ「日本」", 6, {"ああ", "「日", "本」"}},
        {"mixed Latin and CJK keep the Latin word", "日本語のtextです", 10, {"日本語の", "textです"}},
        {"a wide character at the edge moves down", "abc日本", 4, {"abc", "日本"}},
        {"a tab at the edge hangs", "abcdefg\tx", 8, {"abcdefg\t", "x"}},
        {"a tab after a word is a break", "key\tvalue", 10, {"key\t", "value"}},
        {"a combining mark stays with its letter at a break", "日本\xCC\x81。", 4, {"日", "本\xCC\x81。"}},
        {"control characters are part of the word", "ab c\x01" "d", 4, {"ab ", "c\x01" "d"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows_of(c.text, c.columns), c.rows);
    }
}

// The index finds lines and plain (printable ASCII) lines in one pass over the text.
TEST(TextLayout, LineIndexMarksPlainLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint64_t> starts;
        std::vector<bool> plain;
    };
    const Case CASES[] = {
        {"empty", "", {0}, {}},
        {"LF lines", "ab\ncd", {0, 3, 5}, {true, true}},
        {"empty lines", "x\n\n", {0, 2, 3}, {true, true}},
        {"CR LF is a line end, a lone CR is shown", "ab\r\ncd\r", {0, 4, 7}, {true, false}},
        {"a CR inside a line", "a\rb\n", {0, 4}, {false}},
        {"long plain line", "0123456789abcdef0123\r\nnext", {0, 22, 26}, {true, true}},
        {"non-ASCII after the first word", "0123456789abcdé\nz", {0, 17, 18}, {false, true}},
        {"DEL and a tab are not plain", "0123456789\x7f\n\tx\n", {0, 12, 15}, {false, false}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TextLineIndex index;
        build_line_index(c.text, index);
        EXPECT_EQ(std::vector<std::uint64_t>(index.line_starts.begin(), index.line_starts.end()), c.starts);
        std::vector<bool> plain;
        for (std::size_t i = 0; i < index.printable_ascii.size(); ++i) plain.push_back(index.printable_ascii[i]);
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(index.characters->count(), c.text.find("é") != std::string::npos ? 1u : 0u);
    }
}

// A file of nothing but line feeds has a line per byte: its index and every cached wrap take
// four bytes a line, sized once, so the layout of a 20 MB file stays within a few times it.
TEST(TextLineIndex, LinesCostFourBytesEachInTheIndexAndInEachWrap) {
    const std::string text(1 << 20, '\n');
    TextLayoutCache cache;
    build_line_index(text, cache.index);
    ASSERT_EQ(cache.index.line_count(), text.size());
    const std::size_t per_line_bound = 4 * (text.size() + 1) + 4096;
    EXPECT_LE(cache.index.line_starts.memory_bytes(), per_line_bound);
    for (const int columns : {40, 80, 120}) {
        const TextWrap& wrap = wrap_for(text, cache, columns);
        EXPECT_EQ(wrap.total_rows(), text.size());
        EXPECT_LE(wrap.rows.memory_bytes(), per_line_bound);
    }
}

// Printable ASCII lines wrap without decoding; they must break exactly where decoding would.
TEST(TextLayout, PrintableAsciiRowsMatchTheGeneralWalk) {
    const std::string alphabet = "ab -(),.09x-  |";
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int trial = 0; trial < 2000; ++trial) {
        std::string line(next() % 90, ' ');
        for (char& ch : line) ch = alphabet[next() % alphabet.size()];
        const int columns = 1 + static_cast<int>(next() % 12);
        SCOPED_TRACE(testing::Message() << '"' << line << "\" at " << columns);
        std::uint64_t pos = 0;
        while (pos < line.size()) {
            const std::uint64_t expected = row_end(line, pos, line.size(), columns);
            ASSERT_EQ(text_layout_detail::row_end_printable_ascii(line, pos, line.size(), columns), expected) << "from " << pos;
            ASSERT_GT(expected, pos);
            pos = expected;
        }
    }
}

// Long lines keep a checkpoint every few rows; rows found through them, and stepping with
// next_row, must match a plain walk of the line.
TEST(TextLayout, CheckpointsOfLongLinesAgreeWithWalking) {
    struct Case {
        const char* name;
        std::string line;
        int columns;
    };
    std::string complex, prose, mixed;
    for (int i = 0; i < 3000; ++i) complex += i % 7 == 0 ? "漢" : i % 11 == 0 ? "\t" : "x";
    for (int i = 0; i < 1500; ++i) prose += i % 9 == 0 ? "well-known " : i % 5 == 0 ? "2026-12-16  " : "word ";
    for (int i = 0; i < 1500; ++i) mixed += i % 3 == 0 ? "日本語の文章、" : i % 3 == 1 ? "some words " : "(「括弧」) ";
    const Case CASES[] = {
        {"tabs, wide and narrow characters", complex, 13},
        {"printable ASCII prose", prose, 17},
        {"Latin mixed with Japanese", mixed, 23},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string text = "head\n" + c.line + "\ntail\n";
        TextLayoutCache cache;
        build_line_index(text, cache.index);
        const TextWrap& wrap = wrap_for(text, cache, c.columns);
        ASSERT_FALSE(wrap.checkpoints.empty());
        const ByteRange bytes = line_bytes(text, cache.index, 1);
        std::uint64_t pos = bytes.begin;
        RowCursor stepped = locate_row(text, cache.index, wrap, 0);
        for (std::uint64_t r = 0; r < wrap.total_rows(); ++r) {
            if (r > 0) stepped = next_row(text, cache.index, wrap, stepped);
            const RowCursor row = locate_row(text, cache.index, wrap, r);
            ASSERT_EQ(stepped.begin, row.begin) << "row " << r;
            ASSERT_EQ(stepped.end, row.end) << "row " << r;
            if (r < wrap.rows.rows_before(1) || r >= wrap.rows.rows_before(2)) continue;
            ASSERT_EQ(row.begin, pos) << "row " << r;
            pos = row_end(text, pos, bytes.end, c.columns);
            ASSERT_EQ(row.end, pos) << "row " << r;
        }
        EXPECT_EQ(pos, bytes.end);
    }
}

// Combining marks and format characters take no cell, so only a bound on how many a row holds
// ends a row of nothing else: every row stays short, the rows still cover the whole line, and
// a word is kept whole where a break lets it.
TEST(TextLayout, ZeroWidthCharactersCannotMakeARowUnbounded) {
    struct Case {
        const char* name;
        std::string line;
        int columns;
    };
    const auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string acute = "\xCC\x81", zero_width_space = "\xE2\x80\x8B", joiner = "\xE2\x80\x8D";
    const Case CASES[] = {
        {"a letter and a million combining marks", "a" + repeated(acute, 1'000'000), 80},
        {"zero width spaces alone", repeated(zero_width_space, 300'000), 80},
        {"joiners after a wide character in one column", "日" + repeated(joiner, 100'000), 1},
        {"words, each heavy with marks", repeated("x" + repeated(acute, 30) + " ", 20'000), 40},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string text = c.line + "\nend\n";
        TextLayoutCache cache;
        build_line_index(text, cache.index);
        const TextWrap& wrap = wrap_for(text, cache, c.columns);
        // Hanging spaces reach a second row's width; the rest is the zero-width allowance.
        const std::uint64_t most_characters = 2 * static_cast<std::uint64_t>(c.columns) + max_row_zero_width(c.columns);
        RowCursor row = locate_row(text, cache.index, wrap, 0);
        std::uint64_t covered = 0;
        for (std::uint64_t r = 0; r < wrap.rows.rows_before(1); ++r) {
            if (r > 0) row = next_row(text, cache.index, wrap, row);
            ASSERT_EQ(row.begin, covered) << "row " << r;
            std::uint64_t characters = 0;
            for_each_cell(text, row, [&](char32_t, int, int) { ++characters; });
            ASSERT_LE(characters, most_characters) << "row " << r;
            covered = row.end;
        }
        EXPECT_EQ(covered, c.line.size());
    }
    // Below the allowance a row keeps all its marks, and the break rules still choose where it ends.
    const std::string many = repeated(acute, static_cast<int>(max_row_zero_width(4)));
    EXPECT_EQ(rows_of("ab" + many, 4), std::vector<std::string>{"ab" + many});
    EXPECT_EQ(rows_of("x y" + many + acute, 4), (std::vector<std::string>{"x ", "y" + many, acute}));
}

// What a face that draws these ambiguous-width characters wide would report (the installed
// Japanese face draws ① and ※ wide; a Japanese Windows face draws Greek and box drawing wide
// too), plus characters that are not ambiguous or not one cell, which it cannot widen.
std::shared_ptr<const CellWidths> drawn_wide(std::u32string_view characters) {
    CharacterSet wide;
    for (const char32_t c : characters) wide.insert(c);
    return std::make_shared<const CellWidths>(wide);
}

const std::u32string_view MEASURED_WIDE = U"①②③※○αβγ─\U0001F100a\u0301日";

TEST(CellWidths, AmbiguousCharactersTakeTwoCellsWhereTheFaceDrawsThemWide) {
    struct Case {
        const char* name;
        char32_t c;
        int unicode_cells;   // no face measured, or one that draws nothing wide
        int measured_cells;  // under MEASURED_WIDE
    };
    const Case CASES[] = {
        {"circled digit one", U'①', 1, 2},
        {"reference mark", U'※', 1, 2},
        {"white circle", U'○', 1, 2},
        {"Greek alpha, drawn wide", U'α', 1, 2},
        {"box drawing, drawn wide", U'─', 1, 2},
        {"digit zero full stop, above the BMP", 0x1F100, 1, 2},
        {"arrow, drawn narrow", U'→', 1, 1},
        {"Cyrillic Ya, drawn narrow", U'Я', 1, 1},
        {"multiplication sign, drawn narrow", U'×', 1, 1},
        {"section sign, drawn narrow", U'§', 1, 1},
        {"ASCII is never widened", U'a', 1, 1},
        {"a combining mark stays on its base", 0x0301, 0, 0},
        {"wide stays wide", U'日', 2, 2},
        {"fullwidth stays wide", U'Ａ', 2, 2},
    };
    const CellWidths unicode;
    const CellWidths nothing_wide{CharacterSet{}};
    const auto measured = drawn_wide(MEASURED_WIDE);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell_width(c.c), c.unicode_cells);
        EXPECT_EQ(unicode.of(c.c), c.unicode_cells);
        EXPECT_EQ(nothing_wide.of(c.c), c.unicode_cells);
        EXPECT_EQ(measured->of(c.c), c.measured_cells);
    }
}

// Ambiguous characters drawn wide wrap like other wide characters: whole, with a break
// before and after each, and no row holds more cells than it has.
TEST(CellWidths, WideAmbiguousCharactersWrapOnTheirCells) {
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<std::string> unicode_rows;
        std::vector<std::string> measured_rows;
    };
    const Case CASES[] = {
        {"a heading of marks and katakana", "①②③※→テスト", 8, {"①②③※→テ", "スト"}, {"①②③※", "→テスト"}},
        {"shapes, a break after a wide one", "○×△□■○×", 5, {"○×△□■", "○×"}, {"○", "×△□■", "○×"}},
        {"Greek after a space", "αβγ Яблоко", 4, {"αβγ ", "Ябло", "ко"}, {"αβ", "γ ", "Ябло", "ко"}},
        {"a box edge", "┌──┐", 3, {"┌──", "┐"}, {"┌─", "─┐"}},
        {"one column still makes progress", "①①", 1, {"①", "①"}, {"①", "①"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows_of(c.text, c.columns), c.unicode_rows);
        EXPECT_EQ(rows_of(c.text, c.columns, drawn_wide(MEASURED_WIDE)), c.measured_rows);
    }
}

// A long line full of ambiguous characters, narrow and wide mixed: every row fits its
// columns, the cells run on without gaps, checkpoints agree with walking, and changing the
// widths lays the text out again.
TEST(CellWidths, ALineFullOfAmbiguousCharactersFitsEveryRow) {
    std::string line;
    for (int i = 0; i < 400; ++i) line += i % 5 == 0 ? "①※→αЯ─×§ " : "○■§①×";
    const std::string text = "top\n" + line + "\n";
    TextLayoutCache cache;
    build_line_index(text, cache.index);
    const std::uint64_t unicode_rows = wrap_for(text, cache, 13).total_rows();
    set_cell_widths(cache, drawn_wide(MEASURED_WIDE));
    const TextWrap& wrap = wrap_for(text, cache, 13);
    ASSERT_GT(wrap.total_rows(), unicode_rows);
    ASSERT_FALSE(wrap.checkpoints.empty());
    RowCursor stepped = locate_row(text, cache.index, wrap, 1);
    std::uint64_t covered = line_bytes(text, cache.index, 1).begin;
    for (std::uint64_t r = 1; r < wrap.total_rows(); ++r) {
        if (r > 1) stepped = next_row(text, cache.index, wrap, stepped);
        const RowCursor row = locate_row(text, cache.index, wrap, r);
        ASSERT_EQ(row.begin, stepped.begin) << "row " << r;
        ASSERT_EQ(row.begin, covered) << "row " << r;
        int next_column = 0;
        for_each_cell(text, row, [&](char32_t c, int column, int cells) {
            EXPECT_EQ(column, next_column);
            EXPECT_EQ(cells, (c == U' ' ? 1 : (MEASURED_WIDE.find(c) != std::u32string_view::npos ? 2 : 1)));
            if (c != U' ') {
                EXPECT_LE(column + cells, 13) << "row " << r;
            }
            next_column = column + cells;
        });
        covered = row.end;
    }
    EXPECT_EQ(covered, line_bytes(text, cache.index, 1).end);
}

// A text read a stretch at a time, each stretch scanned and joined to the index and the wraps
// extended for it, ends with exactly the index and layout of the whole text, whether the
// stretches end at line feeds or inside long lines; the characters found along the way are
// the whole text's.
TEST(TextLayout, ATextJoinedStretchByStretchLaysOutAsTheWhole) {
    std::string long_line;
    for (int i = 0; i < 300; ++i) long_line += (i % 7 == 0 ? "日本語 " : "word- ") + std::to_string(i) + (i % 11 == 0 ? "\t" : " ");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case CASES[] = {
        {"log lines", "2026-12-16 INFO served\n2026-12-16 WARN ユーザー 山田 が開きました\r\nshort\n\n"},
        {"a line many stretches long", "first\n" + long_line + long_line + "\nlast line without a line feed"},
        {"combining marks and controls", "e\xCC\x81" "e\xCC\x81\x01\x7F\tx\ry\r\n" + long_line},
        {"only line feeds", std::string(500, '\n')},
    };
    for (const Case& c : CASES) {
        for (const std::uint64_t stretch : {1u, 7u, 64u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + ", stretches of " + std::to_string(stretch));
            TextLayoutCache whole;
            build_line_index(c.text, whole.index);

            TextLayoutCache grown;
            grown.index.growing = true;
            CharacterSet seen;
            std::vector<char32_t> fresh;
            std::uint64_t at = 0;
            bool continues = false;
            while (at < c.text.size()) {
                const StretchEnd end = stretch_end(c.text, at, c.text.size(), stretch);
                LineFacts facts;
                scan_lines(c.text, at, end.at, continues, seen, &fresh, facts);
                ASSERT_TRUE(facts.well_formed);
                const std::string_view so_far = std::string_view(c.text).substr(0, end.at);
                append_lines(grown.index, facts, end.at);
                extend_wraps(so_far, grown, facts.continued);
                if (at == 0) {  // the view's first frame
                    (void)wrap_for(so_far, grown, 9);
                    grown.scroll_columns = 9;
                }
                at = end.at;
                continues = end.inside_line;
            }
            ASSERT_EQ(std::vector<std::uint64_t>(grown.index.line_starts.begin(), grown.index.line_starts.end()),
                      std::vector<std::uint64_t>(whole.index.line_starts.begin(), whole.index.line_starts.end()));
            for (std::size_t line = 0; line < whole.index.line_count(); ++line) {
                ASSERT_EQ(grown.index.printable_ascii[line], whole.index.printable_ascii[line]) << line;
                ASSERT_EQ(grown.index.cells_at_most[line], whole.index.cells_at_most[line]) << line;
            }
            EXPECT_EQ(fresh.size(), whole.index.characters->count());
            for (const char32_t ch : fresh) EXPECT_TRUE(whole.index.characters->test(ch));

            const TextWrap& expected = wrap_for(c.text, whole, 9);
            const TextWrap& wrap = wrap_for(c.text, grown, 9);
            ASSERT_EQ(wrap.rows.lines(), expected.rows.lines());
            for (std::size_t line = 0; line < expected.rows.lines(); ++line)
                ASSERT_EQ(wrap.rows.rows_of(line), expected.rows.rows_of(line)) << line;
            ASSERT_EQ(wrap.checkpoints.size(), expected.checkpoints.size());
            for (std::size_t k = 0; k < wrap.checkpoints.size(); ++k) {
                EXPECT_EQ(wrap.checkpoints[k].line, expected.checkpoints[k].line);
                EXPECT_EQ(wrap.checkpoints[k].offsets, expected.checkpoints[k].offsets);
            }
        }
    }
}

}  // namespace

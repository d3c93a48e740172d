// Hostile Markdown: whatever a document holds, layout stays linear in its text, a row ends at
// the view's edge, a frame draws what is on screen and the model holds each text once.

#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"
#include "headless/headless.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/view_area.h"

namespace {

// The column width, in pixels, that layouts here wrap at unless a case sets its own.
constexpr float WIDTH = 300.0f;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Counts UTF-8 characters by skipping continuation bytes: U+0301 takes two bytes and counts as
// one.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += utf8::is_continuation(byte) ? 0 : 1;
    return count;
}

// Lays out twice, the second time with the sizes and characters the first asked for.
MarkdownLayout laid_out(HeadlessUi& ui, const MarkdownModel& model, float width = WIDTH) {
    MarkdownLayout layout;
    layout_markdown(ui.fonts, model, width, 1.0f, layout);
    ui.fonts.rebuild(ImGui::GetIO());
    // Fills the same object again, so exact checks such as one fragment per item hold only if this
    // pass replaces what the first one left.
    layout_markdown(ui.fonts, model, width, 1.0f, layout);
    return layout;
}

TEST(MarkdownBounds, LongWordsAreMeasuredOnceAndWrapInsideTheWidth) {
    struct Case {
        const char* name;
        std::string source;
        std::size_t text_bytes;  // of the one run laid out
    };
    const Case CASES[] = {
        {"one unbroken word", std::string(200'000, 'a') + "\n", 200'000},
        {"a long line in a code block", "```\n" + repeated("QUJD+/09", 25'000) + "\n```\n", 200'000},
        {"a long autolinked address", "https://example.com/" + std::string(200'000, 'b') + "\n", 200'020},
        {"a long run of spaces in code", "```\n" + std::string(200'000, ' ') + "x\n```\n", 200'001},
    };
    HeadlessUi ui;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const MarkdownModel model = parse_markdown(c.source);
        // The sums below compare every fragment with one run's length, so the source must not
        // split into several blocks.
        ASSERT_EQ(model.blocks.size(), 1u);
        ui.fonts.note_text(c.source);
        const MarkdownLayout layout = laid_out(ui, model);
        // Each character once, and once more for the first that does not fit on a row.
        EXPECT_LE(layout.measured_characters, c.text_bytes + 2 * layout.fragments.size() + 2);
        std::size_t covered = 0;
        for (const MarkdownFragment& fragment : layout.fragments) {
            EXPECT_LE(fragment.x + fragment.width, WIDTH + 1.0f);
            covered += fragment.length;
        }
        // The fragment lengths add up to the whole run, so no byte, space or not, is lost or taken
        // twice where a row breaks.
        EXPECT_EQ(covered, c.text_bytes);
        // Shows that wrapping took place: 200,000 characters in 100 rows would put 2,000 of them
        // across 300 pixels.
        EXPECT_GT(layout.fragments.size(), 100u);
    }
}

TEST(MarkdownBounds, CharactersThatTakeNoRoomStillEndARow) {
    struct Case {
        const char* name;
        std::string source;
    };
    const Case CASES[] = {
        {"combining marks after one letter", "a" + repeated("\u0301", 100'000) + "\n"},
        {"zero-width spaces", repeated("\u200B", 100'000) + "\n"},
        {"zero-width no-break spaces", repeated("\uFEFF", 100'000) + "\n"},
        {"combining marks in a code block", "```\na" + repeated("\u0301", 100'000) + "\n```\n"},
    };
    HeadlessUi ui;
    const float em = ui.fonts.pixel_size(MARKDOWN_BODY_POINTS);
    // The most characters a row may hold if each is charged at least a quarter of an em, even one
    // that draws with no width. With an em of 16 pixels that is 300 / 4 = 75.
    const auto row_limit = static_cast<std::size_t>(WIDTH / (em * 0.25f));
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ui.fonts.note_text(c.source);
        const MarkdownModel model = parse_markdown(c.source);
        const MarkdownLayout layout = laid_out(ui, model);
        // Fragment offsets count bytes from the start of their run's text, so the substr below
        // needs the run the fragments were cut from, here the first of the only block.
        const std::string_view text = model.run_text(model.runs.at(model.blocks.at(0).first_run));
        std::size_t covered = 0;
        for (const MarkdownFragment& fragment : layout.fragments) {
            EXPECT_LE(character_count(text.substr(fragment.begin, fragment.length)), row_limit);
            covered += fragment.length;
        }
        EXPECT_EQ(covered, text.size());
        // The other side of the limit: 100,000 characters at no more than 75 a row, for example,
        // need at least 1,333 fragments.
        EXPECT_GE(layout.fragments.size(), 100'000 / row_limit);
    }
}

TEST(MarkdownBounds, ALinkTargetIsStoredOnceHoweverOftenItIsUsed) {
    struct Case {
        const char* name;
        std::string source;
        // Distinct targets, not uses. Storing 40,000 bytes for each of 10,000 uses would take 400
        // MB.
        std::size_t targets;
    };
    const std::string target(40'000, 'x');
    const Case CASES[] = {
        {"one reference used everywhere", "[x]: " + target + repeated("\n[x]", 10'000) + "\n", 1},
        {"a target with escapes, rebuilt per use", "[x]: " + target + "\\!" + repeated("\n[x]", 10'000) + "\n", 1},
        {"the same target written inline", repeated("[a](" + target + ") ", 100) + "\n", 1},
        {"two references", "[x]: " + target + "\n[y]: /y\n" + repeated("[x] [y]\n", 100), 2},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const MarkdownModel model = parse_markdown(c.source);
        EXPECT_EQ(model.links.size(), c.targets);
        std::size_t linked = 0;
        for (const MarkdownRun& run : model.runs) linked += run.link >= 0 ? 1 : 0;
        // Guards against passing with a target stored but no run linked to it. The inline row has
        // the fewest links, 100.
        EXPECT_GE(linked, 100u);
    }
}

// md4c sees long reference targets under short names; what shows must be what is written,
// whether the long text was a target or not.
TEST(MarkdownBounds, LongReferenceTargetsShowAsWritten) {
    const std::string target(5'000, 'x');
    struct Case {
        const char* name;
        std::string source;
        std::string shown;   // each block's text, one line each
        std::size_t links;   // runs linked to the long target
    };
    // The first two definitions are valid and vanish from the page. The other three are ordinary
    // text in Markdown: one is inside a fence, one cannot interrupt a paragraph, and one has more
    // than a title after its target. There [x] stays unlinked and the long text must appear in
    // full. A line break inside a paragraph shows as a space.
    const Case CASES[] = {
        {"a definition used twice", "[x]: " + target + "\n\n[x] and [x]\n", "x and x\n", 2},
        {"a definition in a quote, target on its next line", "> [x]:\n> " + target + "\n\n[x]\n", "x\n", 1},
        {"in a code block", "```\n[x]: " + target + "\n```\n[x]\n", "[x]: " + target + "\n[x]\n", 0},
        {"a paragraph's second line", "text\n[x]: " + target + "\n\n[x]\n", "text [x]: " + target + "\n[x]\n", 0},
        {"followed by more than a title", "[x]: " + target + " junk\n\n[x]\n", "[x]: " + target + " junk\n[x]\n", 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const MarkdownModel model = parse_markdown(c.source);
        std::string shown;
        std::size_t linked = 0;
        for (const MarkdownBlock& block : model.blocks) {
            // A block owns a contiguous range of the model's runs, starting at first_run.
            for (std::uint32_t r = block.first_run; r < block.first_run + block.run_count; ++r) {
                const MarkdownRun& run = model.runs[r];
                shown += model.run_text(run);
                // A negative link means no link, so it is tested before the cast could turn it
                // into a huge index. Comparing the full target also catches a short name left in
                // its place.
                linked += run.link >= 0 && model.links.at(static_cast<std::size_t>(run.link)) == target ? 1 : 0;
            }
            shown += "\n";
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(linked, c.links);
    }
}

TEST(MarkdownBounds, DeepNestingKeepsItsDepths) {
    const std::size_t DEPTH = 50'000;
    const MarkdownModel lists = parse_markdown(repeated("* ", DEPTH) + "x\n");
    ASSERT_FALSE(lists.blocks.empty());
    EXPECT_EQ(lists.blocks.back().list_depth, DEPTH);
    // 50,000 is 3 x 16,666 + 2, so the innermost item gets the second bullet of the cycle.
    EXPECT_EQ(lists.marker(lists.blocks.back()), "\u25E6");  // the bullets go round: •, ◦, ▪, •, ◦
    const MarkdownModel quotes = parse_markdown(repeated("> ", DEPTH) + "x\n");
    ASSERT_FALSE(quotes.blocks.empty());
    EXPECT_EQ(quotes.blocks.back().quote_depth, DEPTH);
}

// One document shown in a headless window. The doc lives across frames, so its scroll position and
// cached layout carry over from one call of frame to the next.
struct Screen {
    HeadlessUi ui;
    MarkdownDoc doc;
    int vertices = 0;

    explicit Screen(std::string source) { doc.source = std::move(source); }

    void frame(float wheel = 0.0f) {
        Frame f = ui.make_frame(0.0);
        // The middle of the 900 x 700 window, so that the wheel goes to the view under the
        // pointer. Both inputs are set before the frame runs, since ImGui reads them as it starts.
        ImGui::GetIO().MousePos = ImVec2(450.0f, 350.0f);
        ImGui::GetIO().MouseWheel = wheel;
        ui.run_frame(f, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_markdown_view(f, doc, remaining_view_area());
            ImGui::End();
        });
        // Read after the frame has run, when ImGui's draw data describes what was just drawn.
        vertices = ImGui::GetDrawData()->TotalVtxCount;
    }
};

TEST(MarkdownBounds, AFrameDrawsOnlyWhatIsOnScreen) {
    struct Case {
        const char* name;
        std::string source;
        // False where the page fits the window, as with a single line inside many quotes, and the
        // position stays at 0.
        bool scrolls = true;
    };
    // Ten columns: a header row, then the row of dashes that makes the lines a table.
    const std::string header = "|" + repeated("h|", 10) + "\n|" + repeated("---|", 10) + "\n";
    const Case CASES[] = {
        {"a table of 10 x 5,000 cells", header + repeated("|" + repeated("cell|", 10) + "\n", 5'000)},
        {"a code block of 100,000 lines", "```\n" + repeated("int main(void) { return 0; }\n", 100'000) + "```\n"},
        {"a paragraph of one letter and its marks", "a" + repeated("\u0301", 200'000) + "\n"},
        {"quotes nested 20,000 deep", repeated("> ", 20'000) + "x\n", false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Screen screen(c.source);
        // Frames without the wheel come first, so scrolling starts from a page that is already
        // laid out.
        for (int i = 0; i < 3; ++i) screen.frame();
        for (int i = 0; i < 10; ++i) screen.frame(-3.0f);  // scrolled into the middle of it
        // 700 pixels hold about 37 rows of body text: at most ten cells each.
        EXPECT_LE(screen.doc.render_cache.fragments_drawn, 500u);
        // ImGui draws a glyph with four vertices, so this leaves room for about 10,000 glyphs,
        // however long the document is.
        EXPECT_LE(screen.vertices, 40'000);
        if (c.scrolls) {
            // Without this, a view that ignored the wheel would pass by drawing only the top of
            // the page.
            EXPECT_GT(screen.doc.render_cache.scroll.position, 0.0);
        }
    }
}

TEST(MarkdownBounds, TinyBlocksAndCellsHoldAFewDozenBytesEach) {
    struct Case {
        const char* name;
        std::string source;
        std::size_t items;           // blocks or cells, each one run of one fragment
        std::size_t bytes_per_item;  // model and layout together, counting what they reserve
        // At the default 300 pixels, 16 columns would get less than 19 pixels each, and text that
        // wrapped would need more than one fragment per cell.
        float width = WIDTH;         // wide enough for every cell's text on one line
    };
    const std::string row = "|" + repeated("c1|", 16) + "\n";
    // The table has 6,001 rows of 16 cells, the header included and the row of dashes not, which
    // makes 96,016 items.
    const Case CASES[] = {
        // A 10 MB file holds 3.4 million of them: 76 bytes each is 260 MB.
        {"one-letter paragraphs", repeated("a\n\n", 100'000), 100'000, 76},
        // Four bytes of source a cell: 48 bytes each keeps a 10 MB table within 130 MB.
        {"a table of short cells", row + "|" + repeated("---|", 16) + "\n" + repeated(row, 6'000), 16 * 6'001, 48, 1000.0f},
    };
    HeadlessUi ui;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const MarkdownModel model = parse_markdown(c.source);
        const MarkdownLayout layout = laid_out(ui, model, c.width);
        // The two exact counts give the byte limit its meaning: it is set per item, with one run
        // and one fragment for each.
        EXPECT_EQ(model.runs.size(), c.items);
        EXPECT_EQ(layout.fragments.size(), c.items);
        EXPECT_LE(model.memory_bytes() + layout.memory_bytes(), c.items * c.bytes_per_item);
    }
}

TEST(MarkdownBounds, TableColumnsAreCountedOnceAndShortRowsStoreNoPadding) {
    // Row 0 is the header. The row "| 1 |" keeps one cell, its two missing ones not stored, while
    // the last row keeps two, because an empty cell written before a filled one still counts.
    const MarkdownModel model = parse_markdown("| a | b | c |\n|---|---|---|\n| 1 |\n|  | 2 |\n");
    ASSERT_EQ(model.tables.size(), 1u);
    const MarkdownTable& table = model.tables[0];
    EXPECT_EQ(table.columns, 3u);
    ASSERT_EQ(table.row_count(), 3u);
    EXPECT_EQ(table.cell_count(1), 1u);
    EXPECT_EQ(table.cell_count(2), 2u);
}

}  // namespace

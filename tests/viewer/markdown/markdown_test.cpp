/*
 * Takes Markdown through three stages and checks the result of each: source text parsed into a
 * model, the model laid out for a width and scale, and a document shown by the view in headless
 * ImGui frames. The parser tests flatten models back to text, or follow the indexes that tie
 * blocks, runs, links, pictures and table cells together. The layout tests compare positions and
 * heights, mostly with each other, because the measures come from the fonts. The view tests keep
 * one document across frames, so a step starts from the state the one before it left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/texts.h"
#include "core/utf8.h"
#include "headless/headless.h"
#include "toolkit/type_sizes.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/view_area.h"

namespace {

// The range is half-open, so equal bounds give an empty string, as for a thematic break. Breaks
// are part of the run text: a soft one comes out as a space and a hard one as a newline.
std::string joined(const MarkdownModel& model, std::uint32_t first_run, std::uint32_t end_run) {
    std::string text;
    for (std::uint32_t run = first_run; run < end_run; ++run) text += model.run_text(model.runs[run]);
    return text;
}

// A block stores a start and a count, while the range overload wants an end, hence the sum.
std::string joined(const MarkdownModel& model, const MarkdownBlock& block) {
    return joined(model, block.first_run, block.first_run + block.run_count);
}

// Text of cell `column` of row `row`.
std::string cell_text(const MarkdownModel& model, const MarkdownTable& table, std::size_t row, std::size_t column) {
    // Cells of the whole table share one numbering: row_cells gives a row's first cell, and
    // cell_runs the first run of a cell. A cell ends where the next entry begins, so cell_runs
    // needs one entry past the last cell. The column must exist in that row, as nothing here
    // checks it.
    const std::size_t cell = table.row_cells[row] + column;
    return joined(model, table.cell_runs[cell], table.cell_runs[cell + 1]);
}

// One line per block: kind, depths, marker, alert and text, for comparing whole models.
std::string describe(const MarkdownModel& model) {
    // Indexed by the numeric value of MarkdownBlockKind, so the order must match the enum. A kind
    // inserted there without a name here shifts the labels or reads past the end.
    static const char* const KINDS[] = {"p", "h", "code", "html", "hr", "table", "alert-title"};
    std::string out;
    for (const MarkdownBlock& block : model.blocks) {
        out += KINDS[static_cast<int>(block.kind)];
        if (block.kind == MarkdownBlockKind::Heading) out += std::to_string(block.level);
        out += " l" + std::to_string(block.list_depth) + " q" + std::to_string(block.quote_depth);
        // Marker and alert are written only when present, so an expected string without them also
        // asserts their absence.
        if (!model.marker(block).empty()) out += " [" + std::string(model.marker(block)) + "]";
        if (block.alert != MarkdownAlert::None) out += std::string(" !") + alert_title(block.alert);
        // Code and hard breaks bring their own newlines, so one block may span several lines of
        // the result.
        out += ": " + joined(model, block) + "\n";
    }
    return out;
}

TEST(MarkdownParse, BlockModelOfRepresentativeDocuments) {
    struct Case {
        const char* name;
        const char* source;
        const char* blocks;
    };
    // Lists and quotes are not blocks of their own; they show as depths on the blocks inside them.
    // In the nested list, "1. c" sits under two bullets and becomes l3 with marker [1.]. The
    // marker belongs to the item's first block: the quote inside "- item" is l1 q1 with none. Code
    // loses its final newline, &#0; becomes U+FFFD, and an unknown entity stays as typed.
    const Case CASES[] = {
        {"headings and paragraphs", "# Title\n\nsome *soft*\nbreak\n\n### Third\n",
         "h1 l0 q0: Title\np l0 q0: some soft break\nh3 l0 q0: Third\n"},
        {"nested lists keep depth and markers", "- a\n  - b\n    1. c\n    2. d\n- e\n",
         "p l1 q0 [•]: a\np l2 q0 [◦]: b\np l3 q0 [1.]: c\np l3 q0 [2.]: d\np l1 q0 [•]: e\n"},
        {"task lists", "- [ ] todo\n- [x] done\n", "p l1 q0 [☐]: todo\np l1 q0 [☑]: done\n"},
        {"ordered list start and delimiter", "7) seven\n8) eight\n", "p l1 q0 [7)]: seven\np l1 q0 [8)]: eight\n"},
        {"alerts become a title and coloured blocks", "> [!WARNING]\n> Be careful.\n>\n> Really.\n",
         "alert-title l0 q1 !Warning: Warning\np l0 q1 !Warning: Be careful.\np l0 q1 !Warning: Really.\n"},
        {"alert marker alone", "> [!tip]\n", "alert-title l0 q1 !Tip: Tip\n"},
        {"an unknown marker is a plain quote", "> [!OTHER]\n> text\n", "p l0 q1: [!OTHER] text\n"},
        {"a marker later in the quote is text", "> first\n>\n> [!NOTE]\n", "p l0 q1: first\np l0 q1: [!NOTE]\n"},
        {"nested quote in a list", "- item\n\n  > quoted\n", "p l1 q0 [•]: item\np l1 q1: quoted\n"},
        {"code blocks keep their text", "```c\nint x;\n  y\n```\n\n    indented\n", "code l0 q0: int x;\n  y\ncode l0 q0: indented\n"},
        {"thematic break and entities", "a &amp; b &#x41; &#0; &bogus;\n\n---\n", "p l0 q0: a & b A \xEF\xBF\xBD &bogus;\nhr l0 q0: \n"},
        {"hard break", "one  \ntwo\n", "p l0 q0: one\ntwo\n"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(parse_markdown(c.source)), c.blocks);
    }
}

TEST(MarkdownParse, InlineStylesLinksAndImages) {
    const MarkdownModel model = parse_markdown(
        "**bold** *it* `code` ~~gone~~ [site](https://example.com \"t\") ![a cat](cat.png) www.example.org x@y.org <file:///etc>\n");
    ASSERT_EQ(model.blocks.size(), 1u);
    // Returns the first run whose whole text matches, so the texts looked up must be distinct
    // within the paragraph. The pointer goes into model.runs and is valid as long as the model is.
    const auto find = [&](const std::string& text) -> const MarkdownRun* {
        for (std::uint32_t run = model.blocks[0].first_run; run < model.blocks[0].first_run + model.blocks[0].run_count; ++run)
            if (model.run_text(model.runs[run]) == text) return &model.runs[run];
        return nullptr;
    };
    struct Case {
        const char* text;
        std::uint8_t style;
        const char* link;  // nullptr: no link
    };
    // Styles are compared for equality, so a stray extra bit fails too. Links set no style bit,
    // and an image outside a link has no link index, since its source is kept apart from the run.
    const Case CASES[] = {
        {"bold", MARKDOWN_BOLD, nullptr},
        {"it", MARKDOWN_ITALIC, nullptr},
        {"code", MARKDOWN_CODE, nullptr},
        {"gone", MARKDOWN_STRIKE, nullptr},
        {"site", 0, "https://example.com"},
        {"a cat", MARKDOWN_IMAGE, nullptr},
        {"www.example.org", 0, "http://www.example.org"},
        {"x@y.org", 0, "mailto:x@y.org"},
        {"file:///etc", 0, "file:///etc"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        const MarkdownRun* run = find(c.text);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->style, c.style);
        if (c.link == nullptr) {
            EXPECT_EQ(run->link, -1);
        } else {
            // Stops before the cast below, which would turn a negative index into a huge one.
            ASSERT_GE(run->link, 0);
            // md4c gives permissive e-mail links without the scheme; the view adds mailto: later.
            const std::string& href = model.links[static_cast<std::size_t>(run->link)];
            EXPECT_TRUE(href == c.link || "mailto:" + href == c.link) << href;
        }
    }
}

// An image is one run of its whole alternative text, however styled, with its source stored
// once however often it is used; an image inside a link keeps the link; an image inside an
// image's text is part of that text.
TEST(MarkdownParse, ImagesAreOneRunEachWithTheirSourceStoredOnce) {
    const MarkdownModel model = parse_markdown(
        "# Title *with* ![logo](logo.png)\n\n"
        "![a *b* `c`](x.png) ![](y.png) [![linked](z.png)](https://example.com) ![again](x.png) "
        "![outer ![inner](i.png) end](o.png)\n");
    struct Case {
        const char* text;
        const char* source;
        const char* link;  // nullptr: none
    };
    // In source order. The seven image marks give six entries, because "inner" lies within the
    // text of "outer" and adds only its words to it.
    const Case CASES[] = {
        {"logo", "logo.png", nullptr}, {"a b c", "x.png", nullptr},        {"", "y.png", nullptr},
        {"linked", "z.png", "https://example.com"}, {"again", "x.png", nullptr}, {"outer inner end", "o.png", nullptr},
    };
    ASSERT_EQ(model.images.size(), std::size(CASES));
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        const Case& c = CASES[i];
        SCOPED_TRACE(c.text);
        const MarkdownImage& image = model.images[i];
        const MarkdownRun& run = model.runs.at(image.run);
        EXPECT_TRUE(run.style & MARKDOWN_IMAGE);
        EXPECT_EQ(model.run_text(run), c.text);
        // Compares addresses: the lookup by run must lead back to this very entry, not to an equal
        // copy.
        EXPECT_EQ(model.image_at(image.run), &image);
        ASSERT_GE(image.picture, 0);
        // The source is reached in three steps: the image's picture index, that picture's entry in
        // picture_sources, and the string in links, a list shared with ordinary link targets.
        EXPECT_EQ(model.links.at(model.picture_sources.at(static_cast<std::size_t>(image.picture))), c.source);
        if (c.link == nullptr) {
            EXPECT_EQ(run.link, -1);
        } else {
            ASSERT_GE(run.link, 0);
            EXPECT_EQ(model.links[static_cast<std::size_t>(run.link)], c.link);
        }
    }
    EXPECT_EQ(model.images[1].picture, model.images[4].picture) << "x.png is one picture";
    // Logo, x, y, z and o: x.png counts once for its two images, and the i.png of the nested image
    // is not kept.
    EXPECT_EQ(model.picture_sources.size(), 5u);
    // Headings are bold through and through, their images too.
    for (std::uint32_t run = model.blocks[0].first_run; run < model.blocks[0].first_run + model.blocks[0].run_count; ++run)
        EXPECT_TRUE(model.runs[run].style & MARKDOWN_BOLD) << model.run_text(model.runs[run]);
}

TEST(MarkdownParse, TablesKeepCellsAndAlignment) {
    // The last row has one cell where the header has three; it still counts as a row, giving three
    // with the header.
    const MarkdownModel model = parse_markdown("| a | b | c |\n|:--|--:|:-:|\n| 1 | **2** | 3 |\n| only |\n");
    ASSERT_EQ(model.blocks.size(), 1u);
    ASSERT_EQ(model.blocks[0].kind, MarkdownBlockKind::Table);
    const MarkdownTable& table = model.tables.at(static_cast<std::size_t>(model.blocks[0].table()));
    EXPECT_EQ(table.align, (std::vector<MarkdownAlign>{MarkdownAlign::Left, MarkdownAlign::Right, MarkdownAlign::Centre}));
    ASSERT_EQ(table.row_count(), 3u);
    EXPECT_EQ(cell_text(model, table, 0, 2), "c");
    // Walks row_cells and cell_runs as cell_text does, but stops at the cell's first run to read
    // its style.
    EXPECT_EQ(model.runs.at(table.cell_runs[table.row_cells[1] + 1]).style, MARKDOWN_BOLD);
    EXPECT_EQ(cell_text(model, table, 2, 0), "only");
}

TEST(MarkdownLayout, FragmentsStayInsideTheWidthAndScaleGrowsTheDocument) {
    HeadlessUi ui;
    // Covers the different ways text has to wrap: a heading, forty letters with no space to break
    // at, Japanese without spaces, a table cell and a code line.
    const MarkdownModel model = parse_markdown(
        "# A heading that is long enough to wrap\n\n" + std::string(40, 'w') + " " +
        "words words words words words words words words words words 日本語の文章も折り返します。\n\n"
        "| col | col |\n|---|---|\n| a very long cell text that must wrap | b |\n\n```\nsome code that is long enough to wrap around\n```\n");
    MarkdownLayout small, large;
    for (int i = 0; i < 2; ++i) {  // the second pass measures with the sizes the first one asked for
        layout_markdown(ui.fonts, model, 200.0f, 1.0f, small);
        layout_markdown(ui.fonts, model, 200.0f, 2.0f, large);
        // Rebuilding after both scales have been laid out lets one rebuild serve the sizes of
        // both. Without it the second pass would measure with the same fonts as the first.
        ui.fonts.rebuild(ImGui::GetIO());
    }
    ASSERT_EQ(small.blocks.size(), model.blocks.size());
    for (std::size_t b = 0; b < small.blocks.size(); ++b) {
        const MarkdownFragmentRange fragments = markdown_block_fragments(small, b);
        for (std::uint32_t f = fragments.begin; f < fragments.end; ++f) {
            const MarkdownFragment& fragment = small.fragments[f];
            // One unit of slack over the width of 200.
            EXPECT_LE(fragment.x + fragment.width, 201.0f) << "block " << b << " run " << fragment.run << " x " << fragment.x << " len " << fragment.length << " begin " << fragment.begin;
        }
    }
    // Blocks may touch but not overlap, and they run downwards in model order.
    for (std::size_t i = 1; i < small.blocks.size(); ++i) EXPECT_GE(small.blocks[i].y, small.blocks[i - 1].y + small.blocks[i - 1].height);
    // Doubling the scale need not double the height exactly, since lines break elsewhere in the
    // unchanged width; hence a bound a little under two.
    EXPECT_GT(large.total_height, small.total_height * 1.8f);
}

// Items of a tight list sit close together; what follows a list (another list, a paragraph)
// stands apart from it as paragraphs do from each other, except the end of a list nested in a
// tight list's item, which keeps that list's small gap.
TEST(MarkdownLayout, ListsStandApartFromWhatFollowsThem) {
    struct Case {
        const char* name;
        const char* source;
        const char* gaps;  // between consecutive blocks: 't' a tight list's, 'p' a paragraph's
    };
    // One letter for each pair of neighbours: "tpt" is a to b tight, b to c across the two lists a
    // paragraph's gap, and c to d tight. In "ttt" the step from c to d leaves the nested list but
    // stays within the tight outer one.
    const Case CASES[] = {
        {"two lists in a row", "- a\n- b\n\n1. c\n2. d\n", "tpt"},
        {"lists of different bullets", "- a\n- b\n+ c\n", "tp"},
        {"a list and the paragraph after it", "- a\n- b\n\nafter\n", "tp"},
        {"a paragraph, a list, a paragraph", "before\n\n- a\n- b\n\nafter\n", "ptp"},
        {"a nested list ending inside a tight item", "- a\n  - b\n  - c\n- d\n", "ttt"},
        {"a nested list ending the outer list", "- a\n  - b\n\nafter\n", "tp"},
        {"a loose list", "- a\n\n- b\n\nafter\n", "pp"},
        {"a list in a quote", "> - a\n> - b\n>\n> after\n", "tp"},
    };
    HeadlessUi ui;
    // Must use the same scale as the layout call below, because the expected gaps are fractions of
    // this em.
    const float em = markdown_spacing(ui.fonts, 1.0f).em;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const MarkdownModel model = parse_markdown(c.source);
        MarkdownLayout layout;
        layout_markdown(ui.fonts, model, 600.0f, 1.0f, layout);
        // Four blocks have three gaps. Stopping on a mismatch also keeps c.gaps[i] within its
        // string.
        ASSERT_EQ(layout.blocks.size(), std::string_view(c.gaps).size() + 1);
        for (std::size_t i = 0; i + 1 < layout.blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const float gap = layout.blocks[i + 1].y - (layout.blocks[i].y + layout.blocks[i].height);
            // The gap is rounded to whole units: an em of 13 gives 3.25, so 3, for a tight list
            // and 9.75, so 10, for a paragraph.
            EXPECT_FLOAT_EQ(gap, std::round(em * (c.gaps[i] == 't' ? 0.25f : 0.75f)));
        }
    }
}

// A row holding a picture is as tall as the picture, and the text beside it stands on the
// row's bottom; a frame draws the picture when any of it is on screen.
TEST(MarkdownLayout, APictureMakesItsRowTallAndTextStandsOnTheRowsBottom) {
    HeadlessUi ui;
    const MarkdownModel model = parse_markdown("before ![pic](p.png) after\n\nnext\n");
    // One entry for the single picture in the source. With the factor 1.5 passed below, 100 by 200
    // becomes 150 by 300, while the text stays at scale 1.
    const MarkdownPictureSize sizes[] = {{100, 200}};
    MarkdownLayout layout;
    layout_markdown(ui.fonts, model, 600.0f, 1.0f, layout, MarkdownPictureSizes{sizes, 1.5f});
    const float line = layout.line_heights[0];
    const MarkdownFragmentRange range = markdown_block_fragments(layout, 0);
    // Text, picture, text: the width of 600 holds them in one row. The fixed offsets from
    // range.begin below rely on this count.
    ASSERT_EQ(range.end - range.begin, 3u);
    const MarkdownFragment& picture = layout.fragments[range.begin + 1];
    ASSERT_TRUE(picture.is_picture());
    EXPECT_FLOAT_EQ(picture.width, 150.0f);
    EXPECT_FLOAT_EQ(picture.height(line), 300.0f);
    EXPECT_FLOAT_EQ(picture.y, 0.0f);
    for (const std::uint32_t text : {range.begin, range.begin + 2}) {
        EXPECT_FALSE(layout.fragments[text].is_picture());
        // A fragment's y is its top, so text standing on the row's bottom has y plus its line
        // height equal to the picture's 300.
        EXPECT_FLOAT_EQ(layout.fragments[text].y + line, 300.0f);
    }
    EXPECT_FLOAT_EQ(layout.blocks[0].height, 300.0f);
    EXPECT_GT(layout.blocks[1].y, 300.0f);
    // Only the picture's top is on screen: the whole row is drawn.
    const MarkdownFragmentRange visible = markdown_visible_fragments(layout, model.blocks[0], 0, -500.0f, 10.0f);
    // The text beside the picture lies near y 300, well below the visible band that ends at 10. It
    // is included because visibility is decided for the row, not for single fragments.
    EXPECT_EQ(visible.begin, range.begin);
    EXPECT_EQ(visible.end, range.end);
    // The band starts at 301, just past the row's bottom at 300, so nothing is left to draw.
    EXPECT_EQ(markdown_visible_fragments(layout, model.blocks[0], 0, 301.0f, 900.0f).end -
                  markdown_visible_fragments(layout, model.blocks[0], 0, 301.0f, 900.0f).begin, 0u);
}

// Shows a document in a borderless 900 by 700 window. The HeadlessUi lives as long as the harness,
// so fonts and ImGui state carry over from frame to frame.
struct MarkdownHarness {
    HeadlessUi ui;
    // The keys arrive together in one frame, in the order given. The zoom is a factor on the
    // document's present scale, so the default of 1 leaves it alone.
    void frame(MarkdownDoc& document, std::vector<Key> keys = {}, float zoom = 1.0f) {
        Frame f = ui.make_frame(0.0);
        for (Key key : keys) f.input.key_presses.push_back(KeyPress{key});
        f.input.zoom_factor = zoom;
        ui.run_frame(f, [&] {
            // ImGui applies position and size to the next Begin, so both calls have to come before
            // it.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_markdown_view(f, document, remaining_view_area());
            ImGui::End();
        });
    }
};

// The markers, the image stand-in and the closed-link tooltip are drawn inside the document,
// where a missing glyph would show as a box: the view notes them with the document's own text,
// so the first rebuild bakes them even when the source holds none of them.
TEST(MarkdownView, NotesItsOwnTextsBeforeTheFirstFrame) {
    MarkdownHarness harness;
    MarkdownDoc doc;
    // Plain ASCII, so the markers' glyphs cannot come from the document's own text.
    doc.source = "plain\n";
    harness.frame(doc);
    // The frame notes the texts and the rebuild bakes them, so the font is looked up only after
    // both.
    harness.ui.fonts.rebuild(ImGui::GetIO());
    const ImFont* font = harness.ui.fonts.get(FontFace::Proportional, BODY_POINTS);
    for (const std::string_view text : MARKDOWN_VIEW_TEXTS) {
        SCOPED_TRACE(text);
        // There is no increment: decode_next moves pos past the character it reads.
        for (std::size_t pos = 0; pos < text.size();) {
            const char32_t c = utf8::decode_next(text, pos);
            if (c == '\n') continue;
            // The lookup without fallback returns null for a missing glyph; the ordinary one would
            // return the replacement glyph and hide the gap.
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(MarkdownView, ModeScaleAndStatus) {
    MarkdownHarness harness;
    MarkdownDoc doc;
    doc.source = "# Title\n\ntext\n";
    // Set by hand, as no loader runs here; the status line prints these fields.
    doc.line_count = 3;
    doc.file_size = 15;
    struct Step {
        const char* name;
        std::vector<Key> keys;
        float zoom;
        const char* status;
    };
    // The steps share one document and their order matters. After the second step the mode is raw,
    // so the double press gives md; two switches would have left raw. Then 1 times 50 is held at
    // 4, and 4 times 0.001 at 0.5, which the next step keeps at 50% until F restores 100%.
    const Step STEPS[] = {
        {"rendered at load", {}, 1.0f, "3行  md  100%  15 B"},
        {"M shows the source", {Key::M}, 1.0f, "3行  raw  100%  15 B"},
        {"two presses in one frame switch once", {Key::M, Key::M}, 1.0f, "3行  md  100%  15 B"},
        {"zoom stops at 400%", {}, 50.0f, "3行  md  400%  15 B"},
        {"zoom stops at 50%", {}, 0.001f, "3行  md  50%  15 B"},
        {"raw keeps the scale", {Key::M}, 1.0f, "3行  raw  50%  15 B"},
        {"F resets the scale, not the mode", {Key::F}, 1.0f, "3行  raw  100%  15 B"},
    };
    for (const Step& step : STEPS) {
        SCOPED_TRACE(step.name);
        harness.frame(doc, step.keys, step.zoom);
        EXPECT_EQ(markdown_status_text(doc), step.status);
    }
    // The last steps show the raw source, yet the parsed model, a heading and a paragraph, is
    // still in the cache.
    EXPECT_TRUE(doc.render_cache.parsed);
    EXPECT_EQ(doc.render_cache.model.blocks.size(), 2u);
}

}  // namespace

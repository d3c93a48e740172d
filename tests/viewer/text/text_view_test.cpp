/*
 * Drives show_text_view through complete headless ImGui frames and checks what they leave behind:
 * the font size, wraps and scroll position kept in the TextDoc, and the vertex count of the draw
 * data. Each test builds a document with make_doc and passes it to ViewHarness::frame together
 * with that frame's keys, zoom factor and wheel movement. The document carries its state from one
 * frame to the next, so the order of the calls matters. Where glyph measurements count, a frame is
 * run twice before anything is compared.
 */
#include "viewer/text/text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "headless/headless.h"
#include "viewer/view_area.h"

namespace {

using namespace std::string_literals;

struct ViewHarness {
    HeadlessUi ui{900.0f, 700.0f};

    // Zoom is a factor for this frame alone, applied to the size the document already has. The
    // mouse is placed inside the 900 by 700 window, so that the wheel goes to the text view.
    void frame(TextDoc& document, std::vector<Key> keys = {}, float zoom = 1.0f, float wheel = 0.0f) {
        Frame f = ui.make_frame(0.0);
        for (Key key : keys) f.input.key_presses.push_back(KeyPress{key});
        f.input.zoom_factor = zoom;
        ImGui::GetIO().MousePos = ImVec2(400.0f, 300.0f);
        ImGui::GetIO().MouseWheel = wheel;
        ui.run_frame(f, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_text_view(f, document, remaining_view_area());
            ImGui::End();
        });
    }
    // Describes the last frame run; before any frame there is no draw data and the count is 0.
    int vertices() const { return ImGui::GetDrawData() != nullptr ? ImGui::GetDrawData()->TotalVtxCount : 0; }
};

TextDoc make_doc(std::string text) {
    TextDoc doc;
    // Counts line feeds, plus one for an unterminated last line: "a\nb" gives 2, "a\n" gives 1, ""
    // gives 0. The empty check must come first, since back() is undefined on an empty string.
    doc.line_count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
    // Read before the move below, which leaves text unspecified.
    doc.file_size = text.size();
    doc.text = std::move(text);
    return doc;
}

TEST(TextView, ZoomStopsAtTheLimitsAndFResets) {
    ViewHarness harness;
    TextDoc doc = make_doc("hello\nworld\n");
    struct Step {
        const char* name;
        float zoom;
        std::vector<Key> keys;
        float expected_points;
        const char* status;
    };
    // The steps share one document, so each starts from the size the last one left: 14 * 100 stops
    // at 72, F returns to 14, 14 * 0.01 stops at 6, and 6 * 1.25 gives 7.5.
    const Step STEPS[] = {
        {"no gesture", 1.0f, {}, 14.0f, "2行  14pt  12 B"},
        {"zoom in far", 100.0f, {}, 72.0f, "2行  72pt  12 B"},
        {"F resets", 1.0f, {Key::F}, 14.0f, "2行  14pt  12 B"},
        {"zoom out far", 0.01f, {}, 6.0f, "2行  6pt  12 B"},
        {"one step", 1.25f, {}, 7.5f, "2行  8pt  12 B"},  // 7.5 rounds to the even 8
    };
    for (const Step& step : STEPS) {
        SCOPED_TRACE(step.name);
        harness.frame(doc, step.keys, step.zoom);
        EXPECT_FLOAT_EQ(doc.font_size, step.expected_points);
        EXPECT_EQ(text_status_text(doc), step.status);
    }
}

TEST(TextView, WrapIsCachedPerColumnCountAndScrollingStaysInRange) {
    ViewHarness harness;
    std::string text;
    // Lines alternate between 52 and 162 characters; numbering from 100000 keeps every number six
    // digits wide.
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(100000 + i) + " " + std::string(static_cast<std::size_t>(i % 2 ? 150 : 40), 'x') + "\n";
    TextDoc doc = make_doc(text);
    harness.frame(doc);  // the first frame may measure with a stand-in size until the font is baked
    harness.frame(doc);
    const std::size_t wraps = doc.layout.wraps.size();
    // The address of the row storage identifies this wrap, so a rebuilt one would show even if the
    // number of wraps stayed the same.
    const auto* rows = doc.layout.wraps.back().rows.data();
    harness.frame(doc, {}, 1.0f, -5.0f);
    EXPECT_EQ(doc.layout.wraps.size(), wraps);
    EXPECT_EQ(doc.layout.wraps.back().rows.data(), rows) << "an unchanged width must not wrap again";
    // Five wheel notches down move three rows each.
    EXPECT_DOUBLE_EQ(doc.layout.scroll.position, 15.0);

    harness.frame(doc, {Key::End});
    const double end_row = doc.layout.scroll.position;
    // Positions count visual rows, so wrapped long lines push the end beyond the 20000 text lines.
    EXPECT_GT(end_row, 20000.0);
    const int end_vertices = harness.vertices();
    harness.frame(doc, {Key::PageDown});
    EXPECT_DOUBLE_EQ(doc.layout.scroll.position, end_row) << "clamped at the end";
    harness.frame(doc, {Key::Home});
    EXPECT_EQ(doc.layout.scroll.position, 0.0);
    const int top_vertices = harness.vertices();
    // The same window of rows is drawn anywhere: the work per frame does not grow with the file.
    EXPECT_LT(std::abs(end_vertices - top_vertices), std::max(end_vertices, top_vertices) / 2 + 200);

    const int columns = doc.layout.scroll_columns;
    harness.frame(doc, {}, 2.0f);
    harness.frame(doc);
    EXPECT_LT(doc.layout.scroll_columns, columns) << "a larger font is fewer columns";
    EXPECT_LE(doc.layout.wraps.size(), 3u) << "only a few wraps are kept";
}

// A row of zero-width characters draws no more than a screenful of ordinary text, however
// long the run: marks continuing from the row above have no cell of their own, and only a few
// pile up on one character.
TEST(TextView, ZeroWidthRunsDrawWhatFitsTheView) {
    struct Case {
        const char* name;
        std::string piece;
        std::string base;
    };
    const Case CASES[] = {
        {"combining marks on one letter", "\xCC\x81", "a"},
        {"zero width spaces", "\xE2\x80\x8B", "a"},
        {"marks on a Japanese character", "\xE3\x82\x99", "か"},
    };
    ViewHarness harness;
    std::string screenful;
    for (int i = 0; i < 60; ++i) screenful += std::string(200, 'x') + "\n";
    TextDoc full = make_doc(screenful);
    harness.frame(full);
    harness.frame(full);
    // The reference comes from the same harness as the cases, so font and window size are equal.
    const int full_vertices = harness.vertices();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::string text = c.base;
        for (int i = 0; i < 12'000; ++i) text += c.piece;
        TextDoc doc = make_doc(text);
        harness.frame(doc);
        harness.frame(doc);  // with the marks' glyphs baked
        EXPECT_LT(harness.vertices(), full_vertices);
        harness.frame(doc, {Key::End});
        EXPECT_LT(harness.vertices(), full_vertices);
    }
}

TEST(TextView, BadInputShowsWithoutTrouble) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string long_line(4 * 1024 * 1024, 'a');
    // The tabs keep this line from counting as printable ASCII, which wraps by a separate path.
    for (std::size_t i = 0; i < long_line.size(); i += 97) long_line[i] = '\t';
    const std::string spaces(4 * 1024 * 1024, ' ');
    // The s suffix keeps the NULs: converted from a plain literal, the text would end at the first
    // one and be empty.
    const Case CASES[] = {
        {"empty", ""},
        {"NULs and binary", "\0\x01\x02\xEF\xBF\xBD\x7F\n\0\0"s},
        {"a single long line without a line feed", long_line},
        {"huge runs of spaces between words", "x" + spaces + "y\n日" + spaces + "本"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so no case inherits glyphs baked by another.
        ViewHarness harness;
        TextDoc doc = make_doc(c.text);
        harness.frame(doc);
        harness.frame(doc, {Key::End});
        harness.frame(doc, {Key::PageUp});
        if (!c.text.empty()) {
            EXPECT_GT(doc.layout.wraps.back().total_rows(), 0u);
        } else {
            EXPECT_EQ(text_status_text(doc), "0行  14pt  0 B");
        }
    }
}

}  // namespace

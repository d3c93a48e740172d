#include "viewer/text/text_view.h"

#include <gtest/gtest.h>

#include <string>

#include "headless/headless.h"
#include "viewer/text/text_layout.h"

namespace {

using namespace std::string_literals;

// All visual rows of `text` at `columns`, as strings, found through locate_row.
std::vector<std::string> rows_of(const std::string& text, int columns) {
    TextLayoutCache cache;
    build_line_index(text, cache.index);
    const TextWrap& wrap = wrap_for(text, cache, columns);
    std::vector<std::string> rows;
    for (std::uint64_t r = 0; r < wrap.total_rows(); ++r) {
        const RowCursor row = locate_row(text, cache.index, wrap, r);
        rows.push_back(text.substr(row.begin, row.end - row.begin));
    }
    return rows;
}

TEST(TextLayout, WrapsOnACellGrid) {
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
        {"tabs advance to multiples of eight", "\tx\ty", 12, {"\tx", "\ty"}},
        {"control characters take two cells", "ab\x01" "cd", 4, {"ab\x01", "cd"}},
        {"combining marks take none", "e\xCC\x81" "e\xCC\x81" "e", 2, {"e\xCC\x81" "e\xCC\x81", "e"}},
        {"a width of one still makes progress on wide characters", "日本", 1, {"日", "本"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows_of(c.text, c.columns), c.rows);
    }
}

// A long complex line uses checkpoints; rows found through them must match a plain walk.
TEST(TextLayout, CheckpointsOfLongComplexLinesAgreeWithWalking) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += i % 7 == 0 ? "漢" : i % 11 == 0 ? "\t" : "x";
    const std::string text = "head\n" + line + "\ntail\n";
    TextLayoutCache cache;
    build_line_index(text, cache.index);
    const TextWrap& wrap = wrap_for(text, cache, 13);
    ASSERT_FALSE(wrap.checkpoints.empty());
    const ByteRange bytes = line_bytes(text, cache.index, 1);
    std::uint64_t pos = bytes.begin;
    for (std::uint64_t r = wrap.row_starts[1]; r < wrap.row_starts[2]; ++r) {
        const RowCursor row = locate_row(text, cache.index, wrap, r);
        ASSERT_EQ(row.begin, pos) << "row " << r;
        pos = row_end(text, pos, bytes.end, 13);
        ASSERT_EQ(row.end, pos);
        if (r + 1 < wrap.total_rows()) {
            const std::uint64_t expected = r + 1 < wrap.row_starts[2] ? pos : line_bytes(text, cache.index, 2).begin;
            EXPECT_EQ(next_row(text, cache.index, wrap, row).begin, expected);
        }
    }
}

struct ViewHarness {
    HeadlessUi ui{900.0f, 700.0f};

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
            show_text_view(f, document, true);
            ImGui::End();
        });
    }
    int vertices() const { return ImGui::GetDrawData() != nullptr ? ImGui::GetDrawData()->TotalVtxCount : 0; }
};

TextDoc make_doc(std::string text) {
    TextDoc doc;
    doc.line_count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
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
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(100000 + i) + " " + std::string(static_cast<std::size_t>(i % 2 ? 150 : 40), 'x') + "\n";
    TextDoc doc = make_doc(text);
    harness.frame(doc);  // the first frame may measure with a stand-in size until the font is baked
    harness.frame(doc);
    const std::size_t wraps = doc.layout.wraps.size();
    const auto* rows = doc.layout.wraps.back().row_starts.data();
    harness.frame(doc, {}, 1.0f, -5.0f);
    EXPECT_EQ(doc.layout.wraps.size(), wraps);
    EXPECT_EQ(doc.layout.wraps.back().row_starts.data(), rows) << "an unchanged width must not wrap again";
    EXPECT_DOUBLE_EQ(doc.layout.scroll.position, 15.0);

    harness.frame(doc, {Key::End});
    const double end_row = doc.layout.scroll.position;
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

TEST(TextView, BadInputShowsWithoutTrouble) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string long_line(4 * 1024 * 1024, 'a');
    for (std::size_t i = 0; i < long_line.size(); i += 97) long_line[i] = '\t';
    const Case CASES[] = {
        {"empty", ""},
        {"NULs and binary", "\0\x01\x02\xEF\xBF\xBD\x7F\n\0\0"s},
        {"a single long line without a line feed", long_line},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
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

// The scrolling of the text box and the rendered Markdown, as the window drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/utf8.h"
#include "headless/headless.h"
#include "viewer/status_line.h"

namespace {

class TextBoxTest : public testing::Test {
protected:
    void run() {
        Frame frame = ui_.make_frame(time_ += 0.05);
        ui_.run(app_, frame);
    }
    void pointer(ImVec2 at, bool down) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = down;
        run();
    }
    // Press at `from`, move up by `up` pixels in two steps, release.
    void drag_up(ImVec2 from, float up) {
        pointer(from, false);
        pointer(from, true);
        pointer(ImVec2(from.x, from.y - up * 0.5f), true);
        pointer(ImVec2(from.x, from.y - up), true);
        pointer(ImVec2(from.x, from.y - up), false);
    }
    // Rows of the monospace box at 14 points, in pixels.
    float box_row() { return std::round(ui_.fonts.pixel_size(14.0f) * 1.2f); }

    // `count` lines; with a blank line after each, paragraphs of their own in Markdown.
    static std::string lines(int count, const char* end = "\n") {
        std::string text;
        for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + end;
        return text;
    }

    HeadlessUi ui_;
    App app_;
    double time_ = 1.0;
};

TEST_F(TextBoxTest, DraggingTheContentScrollsIt) {
    struct Case {
        const char* name;
        bool markdown;
        bool raw;
    };
    const Case CASES[] = {{"text", false, false}, {"rendered Markdown", true, false}, {"Markdown source", true, true}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ScrollState* scroll = nullptr;
        float unit = box_row();
        if (c.markdown) {
            MarkdownDoc doc;
            doc.source = lines(500, "\n\n");
            doc.show_raw = c.raw;
            app_.document = std::move(doc);
            MarkdownRenderCache& cache = std::get<MarkdownDoc>(*app_.document).render_cache;
            scroll = c.raw ? &cache.raw.scroll : &cache.scroll;
            if (!c.raw) unit = 1.0f;  // rendered Markdown scrolls in pixels
        } else {
            TextDoc doc;
            doc.text = lines(500);
            app_.document = std::move(doc);
            scroll = &std::get<TextDoc>(*app_.document).layout.scroll;
        }
        run();
        run();
        drag_up(ImVec2(300.0f, 500.0f), 240.0f);
        EXPECT_NEAR(scroll->position, 240.0 / unit, 1e-3);
        drag_up(ImVec2(300.0f, 300.0f), -100.0f);
        EXPECT_NEAR(scroll->position, 140.0 / unit, 1e-3);
        drag_up(ImVec2(300.0f, 300.0f), 3.0f);  // within the drag threshold: a click
        EXPECT_NEAR(scroll->position, 140.0 / unit, 1e-3);
    }
}

// The box is at least four rows high: in a window shorter than that it runs on below the
// edge, so End leaves four rows' worth of the text below the position.
TEST_F(TextBoxTest, AtLeastFourRowsHigh) {
    struct Case {
        float window_height;
        double page_rows;  // what End leaves below the position
    };
    const float margins = 2.0f * ImGui::GetStyle().WindowPadding.y + 2.0f * 2.0f;
    const Case CASES[] = {
        {30.0f, 4.0},
        {700.0f, (700.0f - margins) / box_row()},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.window_height);
        ImGui::GetIO().DisplaySize = ImVec2(900.0f, c.window_height);
        app_.show_status_line = false;  // the band kept clear of it is tested below
        TextDoc doc;
        doc.text = lines(100);
        app_.document = std::move(doc);
        run();
        run();
        Frame frame = ui_.make_frame(time_ += 0.05);
        frame.input.key_presses.push_back(KeyPress{Key::End});
        ui_.run(app_, frame);
        EXPECT_NEAR(std::get<TextDoc>(*app_.document).layout.scroll.position, 100.0 - c.page_rows, 1e-3);
    }
}

// Scrolled to the end, the last line sits above the status line's box, which would cover it
// otherwise; with the status line hidden the text runs down to the box's own bottom edge.
TEST_F(TextBoxTest, TheEndScrollsClearOfTheStatusLine) {
    struct Case {
        const char* name;
        bool markdown_source;
        bool status_line;
    };
    const Case CASES[] = {{"text", false, true}, {"Markdown source", true, true}, {"text, no status line", false, false}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        if (c.markdown_source) {
            MarkdownDoc doc;
            doc.source = lines(500);
            doc.show_raw = true;
            app_.document = std::move(doc);
        } else {
            TextDoc doc;
            doc.text = lines(500);
            app_.document = std::move(doc);
        }
        app_.show_status_line = c.status_line;
        run();
        run();
        Frame frame = ui_.make_frame(time_ += 0.05);
        frame.input.key_presses.push_back(KeyPress{Key::End});
        ui_.run(app_, frame);

        // The status line is the only list with its box colour; the glyphs in every other list
        // are the text's.
        const ImDrawData& data = *ImGui::GetDrawData();
        float box_top = HUGE_VALF, lowest_glyph = -HUGE_VALF;
        const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
        for (int l = 0; l < data.CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& vertices = data.CmdLists[l]->VtxBuffer;
            bool status_list = false;
            for (const ImDrawVert& v : vertices) status_list = status_list || v.col == STATUS_BOX_COLOUR;
            for (const ImDrawVert& v : vertices) {
                if (status_list && v.col == STATUS_BOX_COLOUR) box_top = std::min(box_top, v.pos.y);
                if (!status_list && v.col == text_colour) lowest_glyph = std::max(lowest_glyph, v.pos.y);
            }
        }
        const float view_bottom = ImGui::GetIO().DisplaySize.y - ImGui::GetStyle().WindowPadding.y;
        const float band_top = view_bottom - status_line_band(frame);
        if (c.status_line) {
            EXPECT_NEAR(box_top, band_top + 0.5f, 1e-3f);  // the fill's inner edge, half a pixel inside its fringe
            EXPECT_LE(lowest_glyph, box_top);
            EXPECT_GT(lowest_glyph, box_top - box_row());  // the last row is right above it, not further up
        } else {
            EXPECT_EQ(box_top, HUGE_VALF);
            EXPECT_GT(lowest_glyph, band_top);
        }
    }
}

// Glyphs on one row never cover each other: ambiguous-width characters that the Japanese
// chain draws wide (①, ※) get two cells, narrow ones (→, α, box drawing) one, and every
// glyph stays inside its cells. Each glyph is a textured quad in the text's colour.
TEST_F(TextBoxTest, AmbiguousWidthCharactersNeverOverlap) {
    struct Quad {
        float left, right;
    };
    const char* const LINES[] = {"①②③※→テスト", "○×△□■", "αβγ Яблоко", "│┌──┐│x─y", "§×℃≪Ⅷ①x①y※z"};
    for (const char* line : LINES) {
        SCOPED_TRACE(line);
        TextDoc doc;
        doc.text = line;
        app_.document = std::move(doc);
        app_.show_status_line = false;
        run();
        run();
        const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
        std::vector<Quad> quads;
        const ImDrawData& data = *ImGui::GetDrawData();
        for (int l = 0; l < data.CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data.CmdLists[l]->VtxBuffer;
            for (int i = 0; i + 3 < v.Size; ++i) {
                // RenderChar's quad: top left, top right, bottom right, bottom left, distinct UVs.
                if (v[i].col != text_colour || v[i + 1].col != text_colour || v[i].uv.x == v[i + 1].uv.x) continue;
                if (v[i].pos.y != v[i + 1].pos.y || v[i + 1].pos.x != v[i + 2].pos.x || v[i].pos.x != v[i + 3].pos.x) continue;
                quads.push_back(Quad{v[i].pos.x, v[i + 1].pos.x});
                i += 3;
            }
        }
        std::vector<char32_t> shown;
        for (std::size_t pos = 0; pos < std::strlen(line);)
            if (const char32_t c = utf8::decode_next(line, pos); c != U' ') shown.push_back(c);
        ASSERT_EQ(quads.size(), shown.size());
        const auto box_drawing = [](char32_t c) { return c >= 0x2500 && c <= 0x257F; };
        for (std::size_t q = 1; q < quads.size(); ++q) {
            if (box_drawing(shown[q - 1]) && box_drawing(shown[q])) continue;  // drawn to join, edge to edge
            EXPECT_LE(quads[q - 1].right, quads[q].left + 1.0f) << "glyph " << q;  // a pixel of antialiased fringe
        }
    }
}

}  // namespace

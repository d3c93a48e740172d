#include "viewer/csv/cell_painter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "headless/headless.h"

namespace {

// The width a cell measures is the width ImGui gives the characters the cell draws: controls
// as spaces and one U+FFFD per ill-formed sequence, without swallowing the byte after a cut
// sequence. Drawing from either edge ends for every input.
TEST(CellPainter, MeasuresWhatItDraws) {
    struct Case {
        const char* name;
        std::string text;
        std::string drawn;
    };
    const Case CASES[] = {
        {"ASCII", "Total 1,234", "Total 1,234"},
        {"Japanese", "金額と数量", "金額と数量"},
        {"beyond the BMP", "a😀b", "a😀b"},
        {"U+FFFD as written", "\xEF\xBF\xBD", "\uFFFD"},
        {"controls show as spaces", "a\tb\nc\x7F", "a b c "},
        {"stray continuation bytes", "a\x80\xBF" "b", "a\uFFFD\uFFFDb"},
        {"truncated at the end", "x\xE2\x82", "x\uFFFD"},
        {"cut short by ASCII", "\xC2" "A\xE2\x82" "B", "\uFFFDA\uFFFDB"},
        {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"continuation run after a character", "\xC3\xA9\x80\x80\x80\x80", "é\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    HeadlessUi ui;
    Frame frame = ui.make_frame(0.0);
    ui.run_frame(frame, [&] {
        const CellFont font{frame.fonts.get(FontFace::Proportional, 14.0f), frame.fonts.pixel_size(14.0f)};
        CellPainter painter(*ImGui::GetForegroundDrawList(), frame.fonts);
        const ImVec4 clip(0.0f, 0.0f, 1e6f, 1e6f);
        for (const Case& c : CASES) {
            SCOPED_TRACE(c.name);
            const char* drawn = c.drawn.data();
            const float expected = font.font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, drawn, drawn + c.drawn.size()).x;
            EXPECT_FLOAT_EQ(painter.measure(font, c.text, 1e6f), expected);
            painter.draw(font, c.text, 0.0f, 1e6f, 0.0f, false, IM_COL32_WHITE, clip);
            painter.draw(font, c.text, 0.0f, 1e6f, 0.0f, true, IM_COL32_WHITE, clip);
        }
    });
}

// A cell draws what fits across it plus a bounded tail of zero-width characters: a run of
// combining marks or zero width spaces costs the same vertices whatever its length, from
// either edge, and no more than a cell filled with letters.
TEST(CellPainter, ZeroWidthRunsDrawABoundedTail) {
    struct Case {
        const char* name;
        std::string head;
        std::string piece;  // repeated after the head
    };
    const Case CASES[] = {
        {"combining marks on one letter", "a", "\xCC\x81"},
        {"zero width spaces", "a", "\xE2\x80\x8B"},
        {"letters each under many marks", "", "x\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81"},
    };
    const auto text_of = [](const Case& c, int times) {
        std::string text = c.head;
        for (int i = 0; i < times; ++i) text += c.piece;
        return text;
    };
    HeadlessUi ui;
    const auto vertices_of = [&](const std::string& text, bool align_right) {
        int count = 0;
        Frame frame = ui.make_frame(0.0);
        ui.run_frame(frame, [&] {
            const CellFont font{frame.fonts.get(FontFace::Proportional, 14.0f), frame.fonts.pixel_size(14.0f)};
            ImDrawList& list = *ImGui::GetForegroundDrawList();
            CellPainter painter(list, frame.fonts);
            const int before = list.VtxBuffer.Size;
            painter.draw(font, text, 0.0f, 300.0f, 0.0f, align_right, IM_COL32_WHITE, ImVec4(0.0f, 0.0f, 1e6f, 1e6f));
            count = list.VtxBuffer.Size - before;
        });
        return count;
    };
    for (const Case& c : CASES) {
        for (const bool align_right : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (align_right ? ", from the right" : ", from the left"));
            vertices_of(text_of(c, 3'000), align_right);  // notes the characters; the next frame has their glyphs
            const int some = vertices_of(text_of(c, 3'000), align_right);
            const int many = vertices_of(text_of(c, 12'000), align_right);
            EXPECT_EQ(many, some);
            EXPECT_LE(many, vertices_of(std::string(1'000, 'x'), align_right) * 9);
        }
    }
}

// A text wider than its cell shows the whole characters that fit and an ellipsis where the
// rest would be (before the tail when drawn from the right), so a cut number never reads as a
// smaller one; a text that fits shows whole, without one.
TEST(CellPainter, CutTextEndsInAnEllipsis) {
    struct Case {
        const char* name;
        std::string text;
        float room;  // in widths of "0"
        bool align_right;
        std::string drawn;  // empty: cut, wherever the face's widths put the cut
    };
    const Case CASES[] = {
        {"fits", "819607", 6.5f, false, "819607"},
        {"cut from the left edge", "8196072", 6.0f, false, "8196…"},  // the ellipsis is 1.6 digits wide
        {"cut from the right edge", "10000000", 6.0f, true, "…0000"},
        {"Japanese", "金額金額", 3.2f, false, ""},
        {"no room for a digit", "12", 0.5f, false, "…"},
    };
    HeadlessUi ui;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass notes the glyphs, the second measures them baked
        Frame frame = ui.make_frame(0.0);
        ui.run_frame(frame, [&] {
            const CellFont font{frame.fonts.get(FontFace::Proportional, 14.0f), frame.fonts.pixel_size(14.0f)};
            const float digit = font.font->CalcTextSizeA(font.size, FLT_MAX, 0.0f, "0").x;
            CellPainter painter(*ImGui::GetForegroundDrawList(), frame.fonts);
            for (const Case& c : CASES) {
                SCOPED_TRACE(c.name);
                const float room = c.room * digit;
                const bool cut = painter.draw(font, c.text, 0.0f, room, 0.0f, c.align_right, IM_COL32_WHITE, ImVec4(0, 0, 1e6f, 1e6f));
                if (pass == 0) continue;
                EXPECT_EQ(cut, c.drawn != c.text);
                if (!c.drawn.empty()) {
                    EXPECT_EQ(painter.last_drawn(), c.drawn);
                }
                if (cut) {
                    EXPECT_NE(painter.last_drawn().find("…"), std::string::npos);
                }
                EXPECT_LE(painter.measure(font, painter.last_drawn(), 1e6f), std::max(room, painter.measure(font, "…", 1e6f)) + 0.01f);
            }
        });
    }
}

}  // namespace

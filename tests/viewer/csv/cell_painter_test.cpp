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

}  // namespace

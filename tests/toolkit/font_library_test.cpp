#include "toolkit/font_library.h"

#include <gtest/gtest.h>

#include "headless/headless.h"

namespace {

// A document with thousands of CJK characters must not make every large size bake all of
// them: large sizes hold what is on screen, and a newly drawn character appears after the
// next rebuild.
TEST(FontLibrary, LargeSizesOfALargeGlyphSetStayBounded) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    for (char32_t c = 0x4E00; c < 0x4E00 + 6000; ++c) ui.fonts.note_code_point(c);
    ui.fonts.get(FontFace::Monospace, 14.0f);
    ui.fonts.rebuild(io);
    ASSERT_NE(ui.fonts.get(FontFace::Monospace, 14.0f)->FindGlyph(0x4E00 + 5000), nullptr);
    EXPECT_EQ(ui.fonts.get(FontFace::Monospace, 14.0f)->FindGlyph(0x4E00 + 5000)->Codepoint, 0x4E00 + 5000);

    ui.fonts.get(FontFace::Monospace, 72.0f);
    ui.fonts.rebuild(io);
    ImFont* large = ui.fonts.get(FontFace::Monospace, 72.0f);
    const ImFontGlyph* missing = large->FindGlyph(0x4E00 + 123);
    EXPECT_TRUE(missing == nullptr || missing->Codepoint != 0x4E00 + 123) << "not drawn yet, not baked at 72 pt";
    // 6,000 glyphs of 96 px would need more than 55 million pixels; far less is baked.
    EXPECT_LT(static_cast<long>(io.Fonts->TexWidth) * io.Fonts->TexHeight, 20L * 1024 * 1024);

    ui.fonts.note_drawn_code_point(0x4E00 + 123);
    EXPECT_TRUE(ui.fonts.needs_rebuild());
    ui.fonts.get(FontFace::Monospace, 72.0f);
    ui.fonts.rebuild(io);
    const ImFontGlyph* drawn = ui.fonts.get(FontFace::Monospace, 72.0f)->FindGlyph(0x4E00 + 123);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Codepoint, 0x4E00 + 123);
    ui.fonts.note_drawn_code_point(0x4E00 + 123);
    EXPECT_FALSE(ui.fonts.needs_rebuild()) << "a character already baked asks for nothing";
}

}  // namespace

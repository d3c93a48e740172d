#include "toolkit/font_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/utf8.h"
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

// Characters above U+FFFF are baked and drawn as themselves, not as U+FFFD; variation
// selectors and joiners inside emoji sequences draw as nothing, never as a replacement box.
TEST(FontLibrary, EveryPlaneIsBakedAndIgnorablesDrawAsNothing) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    ui.fonts.note_text("\U00020BB7 \U0001F680 \U0001D538 \u2705 \u274C \u2B50 \u26A0\uFE0F \U0001F468\u200D\U0001F469");
    ui.fonts.get(FontFace::Proportional, 14.0f);
    ui.fonts.get(FontFace::Monospace, 20.0f);
    ui.fonts.rebuild(io);

    struct Case {
        const char* name;
        char32_t c;
    };
    const Case DRAWN[] = {
        {"CJK Extension B (U+20BB7)", 0x20BB7}, {"rocket (U+1F680)", 0x1F680}, {"double-struck A (U+1D538)", 0x1D538},
        {"check mark (U+2705)", 0x2705},        {"cross mark (U+274C)", 0x274C}, {"star (U+2B50)", 0x2B50},
        {"man (U+1F468)", 0x1F468},
    };
    for (const FontFace face : {FontFace::Proportional, FontFace::Monospace}) {
        ImFont* font = ui.fonts.get(face, face == FontFace::Proportional ? 14.0f : 20.0f);
        for (const Case& c : DRAWN) {
            SCOPED_TRACE(c.name);
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(c.c));
            ASSERT_NE(glyph, nullptr);
            EXPECT_TRUE(glyph->Visible);
            EXPECT_GT(glyph->AdvanceX, 0.0f);
        }
        for (const char32_t ignorable : {char32_t{0xFE0F}, char32_t{0x200D}}) {
            SCOPED_TRACE(static_cast<unsigned>(ignorable));
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(ignorable));
            ASSERT_NE(glyph, nullptr) << "a missing glyph would draw as the fallback";
            EXPECT_FALSE(glyph->Visible);
            EXPECT_EQ(glyph->AdvanceX, 0.0f);
        }
    }
}

// The fixture holds emoji in and beyond the BMP, supplementary ideographs, mathematical
// letters, arrows, box drawing, Greek, Cyrillic, Hangul and Thai: the installed faces cover
// every one of them; a character no face has is counted.
TEST(FontLibrary, InstalledFacesCoverTheFixtureAndCountWhatTheyLack) {
    std::ifstream in(std::string(BRISKLET_TEST_DATA) + "/glyphs/every_character.md", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    HeadlessUi ui;
    ui.fonts.note_text(text.str());
    EXPECT_EQ(ui.fonts.uncovered_character_count(), 0u);

    ui.fonts.note_text("\U000F0000\U000F0001");  // private use, plane 15: no installed face has it
    EXPECT_EQ(ui.fonts.uncovered_character_count(), 2u);
}

// A document with tens of thousands of distinct characters is baked as it is shown: a
// rebuild holds what is on screen and near it, never the whole set, so a scroll step that
// brings new characters costs a bounded rebuild.
TEST(FontLibrary, AHugeGlyphSetBakesOnlyWhatIsShown) {
    HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    for (char32_t c = 0x4E00; c < 0x9FFF; ++c) ui.fonts.note_code_point(c);
    for (char32_t c = 0xAC00; c < 0xD7A3; ++c) ui.fonts.note_code_point(c);  // 32,000 in all
    ui.fonts.get(FontFace::Monospace, 14.0f);
    ui.fonts.rebuild(io);
    const auto glyph_count = [&] { return ui.fonts.get(FontFace::Monospace, 14.0f)->Glyphs.Size; };
    EXPECT_LT(glyph_count(), 1000) << "nothing of the document was drawn yet";

    // Screen after screen of new characters: each rebuild stays bounded, and what is drawn
    // is baked by the next one.
    for (char32_t screen = 0; screen < 13; ++screen) {  // all within the CJK block
        SCOPED_TRACE(static_cast<unsigned>(screen));
        const char32_t first = 0x4E00 + screen * 1500;
        for (char32_t c = first; c < first + 1500; ++c) ui.fonts.note_drawn_code_point(c);
        ASSERT_TRUE(ui.fonts.needs_rebuild());
        ui.fonts.get(FontFace::Monospace, 14.0f);
        ui.fonts.rebuild(io);
        const ImFontGlyph* glyph = ui.fonts.get(FontFace::Monospace, 14.0f)->FindGlyphNoFallback(static_cast<ImWchar>(first + 700));
        ASSERT_NE(glyph, nullptr);
        EXPECT_LT(glyph_count(), 5000);
    }

    // A zoom step: the new size is drawn with a stand-in for one frame, and its first bake
    // already holds what the stand-in drew.
    ImFont* stand_in = ui.fonts.get(FontFace::Monospace, 16.0f);
    for (char32_t c = 0x4E00; c < 0x4E00 + 500; ++c) ui.fonts.note_drawn_code_point(c, stand_in);
    ui.fonts.rebuild(io);
    const ImFontGlyph* zoomed = ui.fonts.get(FontFace::Monospace, 16.0f)->FindGlyphNoFallback(0x4E00 + 250);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(ui.fonts.get(FontFace::Monospace, 16.0f)->FontSize, 16.0f);
}

// The installed monospace chain (DejaVu Sans Mono, DejaVu Sans, Noto Sans CJK JP, Symbola)
// draws some ambiguous-width characters wide: the circled digits and ※ come from DejaVu
// Sans at about 1.4 to 1.5 cells, ℃ and ≪ at 1.7 to 1.9. Greek,
// Cyrillic, arrows and box drawing come from DejaVu Sans Mono, one cell each. What the font
// files say must be what the merged ImGui font draws: every ambiguous character any face
// has is baked and its advance compared with the measure.
TEST(FontLibrary, AmbiguousWidthCharactersAreMeasuredAsTheMergedFaceDrawsThem) {
    constexpr float WIDE = 1.1f;
    HeadlessUi ui;
    const CharacterSet covered = ui.fonts.ambiguous_wider_than(FontFace::Monospace, 0.0f);
    const CharacterSet wide = ui.fonts.ambiguous_wider_than(FontFace::Monospace, WIDE);
    struct Case {
        const char* name;
        char32_t c;
        bool wide;
    };
    const Case CASES[] = {
        {"circled digit one", U'①', true}, {"reference mark", U'※', true}, {"degree Celsius", U'℃', true},
        {"much less-than", U'≪', true},    {"Roman numeral eight", U'Ⅷ', true}, {"Roman numeral three", U'Ⅲ', true},
        {"arrow", U'→', false},            {"Greek alpha", U'α', false},  {"Cyrillic Ya", U'Я', false},
        {"box drawing", U'─', false},      {"multiplication sign", U'×', false}, {"section sign", U'§', false},
        {"white circle", U'○', false},     {"black square", U'■', false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(covered.test(c.c));
        EXPECT_EQ(wide.test(c.c), c.wide);
    }
    EXPECT_GT(wide.count(), 400u);
    EXPECT_LT(wide.count(), covered.count() / 2);

    // At 40 px hinting moves a cell of about 20 px by a pixel at most: characters within
    // that of the threshold may fall either way (‥ at 1.11 cells, Ⅲ at 1.15).
    covered.for_each([&](char32_t c) { ui.fonts.note_code_point(c); });
    ui.fonts.get(FontFace::Monospace, 40.0f);
    ui.fonts.rebuild(ImGui::GetIO());
    const ImFont& font = *ui.fonts.get(FontFace::Monospace, 40.0f);
    const float cell = font.FindGlyph('M')->AdvanceX;
    int compared = 0;
    covered.for_each([&](char32_t c) {
        const ImFontGlyph* glyph = font.FindGlyphNoFallback(static_cast<ImWchar>(c));
        ASSERT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(c);
        const float cells = glyph->AdvanceX / cell;
        if (std::abs(cells - WIDE) < 0.06f) return;
        EXPECT_EQ(wide.test(c), cells > WIDE) << std::hex << static_cast<unsigned>(c) << " drawn " << cells << " cells wide";
        ++compared;
    });
    EXPECT_GT(compared, 1000);
}

}  // namespace

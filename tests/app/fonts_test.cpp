/*
 * Runs install_fonts on font paths chosen per case and looks at what the FontLibrary holds
 * afterwards. The first two tests read only the definitions: which fonts were loaded and in what
 * order each face tries them. The last two go on to rebuild the ImGui atlas, which needs a live
 * ImGui context, and ask for the finished fonts; one of them measures the rasterised glyphs.
 */
#include "app/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <imgui.h>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The definition tests look at font names and order, not at which characters a font covers, so
// this one readable file can serve as base face and as Japanese candidate alike.
const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::string> names(const FontDefinitions& definitions) {
    std::vector<std::string> out;
    for (const FontData& font : definitions.fonts) out.push_back(font.name);
    return out;
}

}  // namespace

TEST(InstallFonts, FirstUsableCandidateBecomesTheFallbackOfEveryFace) {
    const TempFolder folder("fonts");
    const fs::path& dir = folder.path();
    // This file exists and can be opened, so passing over it takes a look at its content, unlike
    // the missing paths.
    std::ofstream(dir / "garbage.ttc") << "not a font at all";
    fs::copy_file(DEJAVU, dir / "second.ttf", fs::copy_options::overwrite_existing);

    struct Case {
        const char* name;
        std::vector<fs::path> candidates;
        bool expect_jp;
    };
    const Case CASES[] = {
        {"first absent, second present", {dir / "missing.ttc", dir / "second.ttf", "/nonexistent/third.ttc"}, true},
        {"unusable file skipped", {dir / "garbage.ttc", dir / "second.ttf"}, true},
        {"none readable", {dir / "missing.ttc", dir / "garbage.ttc"}, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Bold and monospace point nowhere in every case, so their families have to come out right
        // without a file of their own.
        platform::FontPaths paths{DEJAVU, "/nonexistent/bold.ttf", "/nonexistent/mono.ttf", c.candidates};
        FontLibrary fonts;
        install_fonts(fonts, paths);
        const FontDefinitions& definitions = fonts.definitions();
        const std::vector<std::string> font_names = names(definitions);
        // Counted, not just searched for: the font is to be loaded once, however many families
        // refer to it.
        const auto jp_count = std::count(font_names.begin(), font_names.end(), "jp");
        EXPECT_EQ(jp_count, c.expect_jp ? 1 : 0);
        for (std::size_t face = 0; face < definitions.families.size(); ++face) {
            const auto& family = definitions.families[face];
            // The bold face has the Japanese family's bold (or emboldened) face instead.
            const std::string fallback = face == static_cast<std::size_t>(FontFace::ProportionalBold) ? "jp-bold" : "jp";
            if (c.expect_jp) {
                ASSERT_FALSE(family.empty());
                EXPECT_EQ(family.back(), fallback);  // the fallback comes after the base faces
            } else {
                // A family must not name a fallback for which no font was loaded.
                EXPECT_EQ(std::count(family.begin(), family.end(), fallback), 0);
            }
        }
        // The base face keeps its place at the front with or without a fallback, so the Japanese
        // font does not take over the characters both contain.
        EXPECT_EQ(definitions.families[0].front(), "sans");
    }
}

// Bold text in Japanese is bold: the bold face falls back to the bold file of the family the
// regular face came from, or to that regular face emboldened when the family has none.
TEST(InstallFonts, TheBoldFaceFallsBackToTheJapaneseFamilysBoldFace) {
    const TempFolder folder("bold-fonts");
    const fs::path& dir = folder.path();
    fs::copy_file(DEJAVU, dir / "regular.ttf", fs::copy_options::overwrite_existing);
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", dir / "bold.ttf", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "garbage.ttc") << "not a font at all";

    struct Case {
        const char* name;
        std::vector<fs::path> candidates;
        // Matched to candidates by index: entry i is the bold file of candidate i, and an empty
        // path or a missing entry means that family has none.
        std::vector<fs::path> bold_candidates;
        bool bold_file;  // else the regular face emboldened
    };
    // In the last case candidate 0 is missing, so candidate 1 is chosen and its bold entry, the
    // empty path, counts. The bold file at index 0 is readable but belongs to the other family, so
    // the regular face is emboldened instead.
    const Case CASES[] = {
        {"the chosen family's bold file", {dir / "missing.ttc", dir / "regular.ttf"}, {dir / "bold.ttf", dir / "bold.ttf"}, true},
        {"a family without a bold face", {dir / "regular.ttf"}, {""}, false},
        {"no bold list at all", {dir / "regular.ttf"}, {}, false},
        {"an unreadable bold file", {dir / "regular.ttf"}, {dir / "garbage.ttc"}, false},
        {"a bold file of a candidate not chosen", {dir / "missing.ttc", dir / "regular.ttf"}, {dir / "bold.ttf", ""}, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        platform::FontPaths paths{DEJAVU, "/nonexistent/bold.ttf", "/nonexistent/mono.ttf", c.candidates, {}, c.bold_candidates};
        FontLibrary fonts;
        install_fonts(fonts, paths);
        const FontDefinitions& definitions = fonts.definitions();
        // The returned pointer leads into definitions.fonts and holds only while that vector is
        // left unchanged; null means no font has the name.
        const auto font_named = [&](const char* name) -> const FontData* {
            for (const FontData& font : definitions.fonts)
                if (font.name == name) return &font;
            return nullptr;
        };
        const FontData* regular = font_named("jp");
        const FontData* bold = font_named("jp-bold");
        ASSERT_NE(regular, nullptr);
        ASSERT_NE(bold, nullptr);
        EXPECT_FALSE(regular->embolden);
        EXPECT_EQ(bold->embolden, !c.bold_file);
        // Compares addresses, not contents: an emboldened face has to point at the same buffer,
        // and an equal copy of the bytes would fail.
        EXPECT_EQ(bold->bytes.data() == regular->bytes.data(), !c.bold_file) << "an emboldened face shares the regular bytes";
        const auto& bold_family = definitions.families[static_cast<std::size_t>(FontFace::ProportionalBold)];
        // With the regular face also in this family, Japanese text in bold could be drawn from it
        // and come out thin.
        EXPECT_EQ(std::count(bold_family.begin(), bold_family.end(), "jp"), 0);
        EXPECT_EQ(std::count(bold_family.begin(), bold_family.end(), "jp-bold"), 1);
    }
}

// Japanese in the bold face is drawn bold: its glyphs carry clearly more ink than the regular
// face's, from the system's Japanese bold file, and from the regular face emboldened where
// the family has none. Latin bold is as bold as it was.
TEST(InstallFonts, JapaneseInTheBoldFaceCarriesMoreInk) {
    platform::FontPaths without_bold_files = platform::font_paths();
    // An empty list forces the emboldened path even on a system that does have a Japanese bold
    // file.
    without_bold_files.japanese_bold_candidates.clear();
    struct Case {
        const char* name;
        platform::FontPaths paths;
    };
    const Case CASES[] = {{"the system's fonts", platform::font_paths()}, {"no bold file: emboldened", without_bold_files}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Each case gets a context of its own, and with it a fresh font atlas, so no glyph of the
        // previous case is measured again.
        ImGuiContext* context = ImGui::CreateContext();
        FontLibrary fonts;
        install_fonts(fonts, c.paths);
        // The text and both faces at this size are requested before the rebuild, which produces
        // the atlas that ink reads.
        fonts.note_text("日本語の見出し");
        fonts.get(FontFace::Proportional, 20.0f);
        fonts.get(FontFace::ProportionalBold, 20.0f);
        fonts.rebuild(ImGui::GetIO());
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Gives one byte of coverage per texel. The buffer belongs to the atlas, so it is not
        // freed here and must not be used after the context is destroyed.
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
        // The alpha a glyph's box in the atlas holds: how much ink the glyph puts down.
        const auto ink = [&](FontFace face, char32_t character) {
            // The lookup without fallback returns null for a missing character; the ordinary one
            // would hand back a replacement glyph, whose ink would pass for the real one.
            const ImFontGlyph* glyph = fonts.get(face, 20.0f)->FindGlyphNoFallback(static_cast<ImWchar>(character));
            if (glyph == nullptr) return 0L;
            long sum = 0;
            // U and V are fractions of the texture, so they are scaled to texels first: U0 = 0.25
            // in an atlas 512 wide starts at column 128.
            for (int y = static_cast<int>(glyph->V0 * height); y < static_cast<int>(glyph->V1 * height); ++y)
                for (int x = static_cast<int>(glyph->U0 * width); x < static_cast<int>(glyph->U1 * width); ++x) sum += pixels[y * width + x];
            return sum;
        };
        for (const char32_t japanese : {U'日', U'語', U'見', U'し'}) {
            SCOPED_TRACE(static_cast<unsigned>(japanese));
            // With no ink in the regular face, the ratio below would hold for any bold ink at all,
            // so this has to be settled first.
            ASSERT_GT(ink(FontFace::Proportional, japanese), 0L) << "a Japanese face is installed";
            EXPECT_GT(static_cast<double>(ink(FontFace::ProportionalBold, japanese)),
                      1.15 * static_cast<double>(ink(FontFace::Proportional, japanese)));
        }
        EXPECT_GT(static_cast<double>(ink(FontFace::ProportionalBold, U'B')), 1.15 * static_cast<double>(ink(FontFace::Proportional, U'B')));
        ImGui::DestroyContext(context);
    }
}

TEST(FontLibrary, BuildsWithNoUsableFontAtAll) {
    ImGuiContext* context = ImGui::CreateContext();
    FontLibrary fonts;
    // Every path is absent and the candidate list is empty, so nothing can be loaded from disk;
    // the atlas must still build and get must still return a font to draw with.
    install_fonts(fonts, platform::FontPaths{"/nonexistent/a.ttf", "/nonexistent/b.ttf", "/nonexistent/c.ttf", {}});
    fonts.rebuild(ImGui::GetIO());
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_NE(fonts.get(FontFace::Monospace, 20.0f), nullptr);
    ImGui::DestroyContext(context);
}

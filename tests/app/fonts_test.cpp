#include "app/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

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
        platform::FontPaths paths{DEJAVU, "/nonexistent/bold.ttf", "/nonexistent/mono.ttf", c.candidates};
        FontLibrary fonts;
        install_fonts(fonts, paths);
        const FontDefinitions& definitions = fonts.definitions();
        const std::vector<std::string> font_names = names(definitions);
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
                EXPECT_EQ(std::count(family.begin(), family.end(), fallback), 0);
            }
        }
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
        std::vector<fs::path> bold_candidates;
        bool bold_file;  // else the regular face emboldened
    };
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
        EXPECT_EQ(bold->bytes.data() == regular->bytes.data(), !c.bold_file) << "an emboldened face shares the regular bytes";
        const auto& bold_family = definitions.families[static_cast<std::size_t>(FontFace::ProportionalBold)];
        EXPECT_EQ(std::count(bold_family.begin(), bold_family.end(), "jp"), 0);
        EXPECT_EQ(std::count(bold_family.begin(), bold_family.end(), "jp-bold"), 1);
    }
}

TEST(FontLibrary, BuildsWithNoUsableFontAtAll) {
    ImGuiContext* context = ImGui::CreateContext();
    FontLibrary fonts;
    install_fonts(fonts, platform::FontPaths{"/nonexistent/a.ttf", "/nonexistent/b.ttf", "/nonexistent/c.ttf", {}});
    fonts.rebuild(ImGui::GetIO());
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_NE(fonts.get(FontFace::Monospace, 20.0f), nullptr);
    ImGui::DestroyContext(context);
}

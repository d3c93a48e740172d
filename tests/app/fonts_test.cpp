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
        for (const auto& family : definitions.families) {
            if (c.expect_jp) {
                ASSERT_FALSE(family.empty());
                EXPECT_EQ(family.back(), "jp");  // the fallback comes after the base faces
            } else {
                EXPECT_EQ(std::count(family.begin(), family.end(), "jp"), 0);
            }
        }
        EXPECT_EQ(definitions.families[0].front(), "sans");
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

// Replays the seed corpora of the viewer's fuzz units and every input they ever failed on
// (fuzz/crashes, kept once fixed): each unit must keep its properties on each. The bounds on
// time and memory are checked by fuzz/run and the benchmarks, not here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fuzz_units.h"
#include "headless/headless.h"

namespace fs = std::filesystem;

TEST(FuzzCorpus, ViewerUnitsKeepTheirPropertiesOnEverySavedInput) {
    const fs::path fuzz = fs::path(BRISKLET_TEST_DATA).parent_path().parent_path() / "fuzz";
    HeadlessUi ui;  // Markdown layout measures with the real fonts
    struct Target {
        const char* name;
        std::function<std::string(std::string_view)> unit;
    };
    const Target TARGETS[] = {
        {"text", fuzz_text_unit},
        {"csv", fuzz_csv_unit},
        {"markdown", [&](std::string_view bytes) { return fuzz_markdown_unit(bytes, ui.fonts); }},
        {"editor_ini", fuzz_editor_ini_unit},
    };
    for (const Target& target : TARGETS) {
        SCOPED_TRACE(target.name);
        bool any = false;
        for (const char* kind : {"corpus", "crashes"}) {
            const fs::path dir = fuzz / kind / target.name;
            if (!fs::is_directory(dir)) continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), {}};
                EXPECT_EQ(target.unit(bytes), "");
                any = true;
            }
        }
        EXPECT_TRUE(any) << "no saved inputs";
    }
}

#include "app/fonts.h"

#include <memory>

#include "platform/platform.h"

namespace {

std::shared_ptr<const std::string> read_font(const std::filesystem::path& path) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes || bytes.value().empty()) return nullptr;
    return std::make_shared<const std::string>(std::move(bytes).value());
}

}  // namespace

void install_fonts(FontLibrary& fonts) {
    const platform::FontPaths& paths = platform::font_paths();
    FontDefinitions definitions;

    const auto add = [&](const char* name, const std::filesystem::path& path, FontFace face) {
        if (auto bytes = read_font(path)) {
            definitions.fonts.push_back(FontData{name, std::move(bytes), 0});
            definitions.families[static_cast<std::size_t>(face)].push_back(name);
        }
    };
    add("sans", paths.proportional, FontFace::Proportional);
    add("sans-bold", paths.proportional_bold, FontFace::ProportionalBold);
    add("mono", paths.monospace, FontFace::Monospace);
    // The regular face covers what the bold and monospace files lack (symbols, scripts).
    if (!definitions.families[0].empty()) {
        definitions.families[static_cast<std::size_t>(FontFace::ProportionalBold)].push_back("sans");
        definitions.families[static_cast<std::size_t>(FontFace::Monospace)].push_back("sans");
    }

    for (const auto& candidate : paths.japanese_candidates) {
        auto bytes = read_font(candidate);
        if (!bytes) continue;
        definitions.fonts.push_back(FontData{"jp", std::move(bytes), 0});
        for (auto& family : definitions.families) family.push_back("jp");
        break;
    }
    fonts.set_definitions(std::move(definitions));
}

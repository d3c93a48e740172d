#include "app/fonts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <optional>

#include "platform/platform.h"

namespace {

// A font file mapped into memory, or none when it cannot be read or holds no usable font.
std::optional<FontData> read_font(const char* name, const std::filesystem::path& path) {
    auto mapped = platform::map_file(path);
    if (!mapped || mapped.value().bytes().empty()) return std::nullopt;
    auto storage = std::make_shared<const platform::MappedFile>(std::move(mapped).value());
    FontData font{name, storage->bytes(), storage, 0};
    if (!FontLibrary::is_usable(font)) return std::nullopt;  // not a font the rasteriser can open
    return font;
}

// The bold face's Japanese fallback in place of the regular one: the bold file of the family
// chosen (candidate `chosen`), else that family's regular face emboldened by the rasteriser.
void add_japanese_bold(FontDefinitions& definitions, const platform::FontPaths& paths, std::size_t chosen) {
    std::optional<FontData> bold;
    if (chosen < paths.japanese_bold_candidates.size() && !paths.japanese_bold_candidates[chosen].empty())
        bold = read_font("jp-bold", paths.japanese_bold_candidates[chosen]);
    if (!bold) {
        const auto regular = std::find_if(definitions.fonts.begin(), definitions.fonts.end(), [](const FontData& font) { return font.name == "jp"; });
        if (regular == definitions.fonts.end()) return;
        bold = *regular;
        bold->name = "jp-bold";
        bold->embolden = true;
    }
    definitions.fonts.push_back(std::move(*bold));
    auto& family = definitions.families[static_cast<std::size_t>(FontFace::ProportionalBold)];
    std::replace(family.begin(), family.end(), std::string("jp"), std::string("jp-bold"));
}

}  // namespace

void install_fonts(FontLibrary& fonts) { install_fonts(fonts, platform::font_paths()); }

void install_fonts(FontLibrary& fonts, const platform::FontPaths& paths) {
    FontDefinitions definitions;

    const auto add = [&](const char* name, const std::filesystem::path& path, FontFace face) {
        if (auto font = read_font(name, path)) {
            definitions.fonts.push_back(std::move(*font));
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

    // Fallbacks for every face, the first readable candidate of each list; which one that was.
    const auto add_fallback = [&](const std::string& name, const std::vector<std::filesystem::path>& candidates,
                                  bool pictures) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            auto font = read_font(name.c_str(), candidates[i]);
            if (!font) continue;
            font->hinted = !pictures;
            definitions.fonts.push_back(std::move(*font));
            for (auto& family : definitions.families) family.push_back(name);
            return i;
        }
        return std::nullopt;
    };
    if (const auto japanese = add_fallback("jp", paths.japanese_candidates, false)) add_japanese_bold(definitions, paths, *japanese);
    for (const platform::FallbackFont& fallback : paths.more_fallbacks) add_fallback(fallback.name, fallback.candidates, fallback.pictures);
    fonts.set_definitions(std::move(definitions));
}

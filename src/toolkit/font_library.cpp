#include "toolkit/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <imgui_freetype.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/utf8.h"

namespace {

// Always in the set: printable ASCII and Latin-1, the replacement character and the
// ellipsis ImGui draws for clipped text.
const CharacterSet& base_glyphs() {
    static const CharacterSet base = [] {
        CharacterSet set;
        for (char32_t c = 0x20; c <= 0x7E; ++c) set.insert(c);
        for (char32_t c = 0xA0; c <= 0xFF; ++c) set.insert(c);
        set.insert(0xFFFD);
        set.insert(0x2026);
        return set;
    }();
    return base;
}

// Variation selectors, joiners, tags and the like: they change how their neighbours look
// (an emoji's presentation, a ligature) and have no picture of their own. We draw each
// component of a sequence separately, so these are drawn as nothing.
bool is_default_ignorable(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// Drawn in caret notation or as U+FFFD by the views, never looked up in a font.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// One FreeType face over a font's bytes, for questions the atlas cannot answer.
class FreeTypeFace {
public:
    explicit FreeTypeFace(const FontData& font) {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(font.bytes.data()),
                               static_cast<FT_Long>(font.bytes.size()), font.face_index, &face_) != 0)
            face_ = nullptr;
    }
    ~FreeTypeFace() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face get() const { return face_; }
    bool covers(char32_t c) const { return face_ != nullptr && FT_Get_Char_Index(face_, static_cast<FT_ULong>(c)) != 0; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A glyph's advance in ems, from the font's own units: unhinted, so the same at every size.
float advance_in_ems(FT_Face face, FT_UInt glyph) {
    FT_Fixed advance = 0;
    if (face->units_per_EM == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0.0f;
    return static_cast<float>(advance) / static_cast<float>(face->units_per_EM);
}

bool is_ambiguous_width(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS;
}

// ImGui sizes a font so that ascender minus descender spans the requested pixels. Faces
// differ a lot in that ratio (DejaVu 1.16 em, Noto CJK 1.45 em), so a fallback merged at
// the same size would draw its characters visibly smaller than the primary's. This is the
// ratio that lets each fallback be sized to the primary's em instead.
float line_to_em_ratio(const FontData& font) {
    const FreeTypeFace face(font);
    if (face.get() == nullptr || face.get()->units_per_EM == 0) return 0.0f;
    return static_cast<float>(face.get()->ascender - face.get()->descender) / static_cast<float>(face.get()->units_per_EM);
}

// The ranges ImGui's builder takes (pairs of first and last, then 0), without the
// default-ignorable characters, which are added as empty glyphs after the build.
std::vector<ImWchar> glyph_ranges(const CharacterSet& glyphs) {
    std::vector<ImWchar> ranges;
    glyphs.for_each_range([&](char32_t first, char32_t last) {
        char32_t run = first;
        for (char32_t c = first; c <= last; ++c) {
            if (!is_default_ignorable(c) && c != 0) continue;
            if (run < c) {
                ranges.push_back(static_cast<ImWchar>(run));
                ranges.push_back(static_cast<ImWchar>(c - 1));
            }
            run = c + 1;
        }
        if (run <= last) {
            ranges.push_back(static_cast<ImWchar>(run));
            ranges.push_back(static_cast<ImWchar>(last));
        }
    });
    ranges.push_back(0);
    return ranges;
}

}  // namespace

FontLibrary::FontLibrary() : glyphs_(base_glyphs()) {}

void FontLibrary::set_definitions(FontDefinitions definitions) {
    static std::atomic<std::uint64_t> next_id{1};
    definitions_ = std::move(definitions);
    definitions_id_ = next_id++;
    ambiguous_wide_ = {};
    for (FontData& font : definitions_.fonts)
        if (font.line_to_em <= 0.0f && !font.bytes.empty()) font.line_to_em = line_to_em_ratio(font);
    std::erase_if(definitions_.fonts, [](const FontData& font) { return font.line_to_em <= 0.0f; });
    for (const Baked& baked : baked_) pending_.push_back(baked.key);
    baked_.clear();
}

bool FontLibrary::is_usable(const FontData& font) { return !font.bytes.empty() && line_to_em_ratio(font) > 0.0f; }

void FontLibrary::set_ui_scale(float scale) {
    if (scale <= 0.0f || scale == ui_scale_) return;
    ui_scale_ = scale;
    baked_.clear();
    glyphs_changed_ = true;  // forces a rebuild even when nothing else asks for one
}

int FontLibrary::to_pixels(float points) const {
    const float clamped = std::clamp(points, MIN_POINTS, MAX_POINTS);
    return std::max(1, static_cast<int>(std::lround(clamped * ui_scale_)));
}

float FontLibrary::pixel_size(float points) const { return static_cast<float>(to_pixels(points)); }

ImFont* FontLibrary::get(FontFace face, float points) {
    const SizeKey key{face, to_pixels(points)};
    Baked* nearest = nullptr;
    for (Baked& baked : baked_) {
        if (baked.key == key) {
            baked.last_used = generation_;
            return baked.font;
        }
        if (baked.key.face == face &&
            (nearest == nullptr || std::abs(baked.key.pixels - key.pixels) < std::abs(nearest->key.pixels - key.pixels)))
            nearest = &baked;
    }
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) pending_.push_back(key);
    if (nearest != nullptr) return nearest->font;
    if (!baked_.empty()) return baked_.front().font;
    return ImGui::GetCurrentContext() != nullptr ? ImGui::GetFont() : nullptr;
}

void FontLibrary::note_code_point(char32_t code_point) {
    if (code_point == 0) return;
    if (glyphs_.insert(code_point)) glyphs_changed_ = true;
}

void FontLibrary::note_text(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += utf8::ascii_prefix_length(text.substr(pos));  // the base set holds printable ASCII
        if (pos < text.size()) note_code_point(utf8::decode_next(text, pos));
    }
}

FontLibrary::Baked* FontLibrary::baked_for(const ImFont* font) {
    if (font == nullptr) return nullptr;
    if (last_drawn_with_ != nullptr && last_drawn_with_->font == font) return last_drawn_with_;
    for (Baked& baked : baked_)
        if (baked.font == font) return last_drawn_with_ = &baked;
    return nullptr;
}

void FontLibrary::note_drawn_code_point(char32_t code_point, const ImFont* font) {
    if (code_point < 0x80) return;
    note_code_point(code_point);
    if (!any_limited_) return;
    Baked* baked = baked_for(font);
    if (baked == nullptr) {
        // Any size may draw it: every size baked on demand takes it at the next rebuild.
        drawn_any_size_.insert(code_point);
        for (const Baked& size : baked_)
            if (size.on_demand != nullptr && !size.on_demand->held.test(code_point)) glyphs_changed_ = true;
        return;
    }
    if (baked->on_demand == nullptr) return;  // this size holds the whole set
    baked->on_demand->drawn.insert(code_point);
    if (!baked->on_demand->held.test(code_point)) glyphs_changed_ = true;
}

void FontLibrary::note_drawn_text(std::string_view text, const ImFont* font) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += utf8::ascii_prefix_length(text.substr(pos));
        if (pos < text.size()) note_drawn_code_point(utf8::decode_next(text, pos), font);
    }
}

void FontLibrary::note_nearby_code_point(char32_t code_point, const ImFont* font) {
    if (!any_limited_ || code_point < 0x80) return;
    Baked* baked = baked_for(font);
    if (baked != nullptr && baked->on_demand != nullptr) baked->on_demand->nearby.insert(code_point);
}

std::size_t FontLibrary::uncovered_character_count() const {
    std::vector<std::unique_ptr<FreeTypeFace>> faces;
    for (const FontData& font : definitions_.fonts) faces.push_back(std::make_unique<FreeTypeFace>(font));
    std::size_t uncovered = 0;
    glyphs_.for_each([&](char32_t c) {
        if (is_control(c) || is_default_ignorable(c)) return;
        const bool covered = std::any_of(faces.begin(), faces.end(), [&](const auto& face) { return face->covers(c); });
        if (!covered) ++uncovered;
    });
    return uncovered;
}

const CharacterSet& FontLibrary::ambiguous_wider_than(FontFace face, float cells) {
    AmbiguousWide& wide = ambiguous_wide_[static_cast<std::size_t>(face)];
    if (wide.characters == nullptr || wide.cells != cells) {
        wide.characters = std::make_unique<CharacterSet>(measure_ambiguous_wider_than(face, cells));
        wide.cells = cells;
    }
    return *wide.characters;
}

// Every font of the chain merged at the primary's em (see add_face), so advances in ems
// compare directly. ImGui's merge keeps the first font's glyph of a character, so each
// character is measured in the first font whose character map has it; walking the maps
// rather than the ambiguous characters skips the private use planes nobody covers.
CharacterSet FontLibrary::measure_ambiguous_wider_than(FontFace face, float cells) const {
    CharacterSet wide;
    std::vector<std::unique_ptr<FreeTypeFace>> chain;
    for (const std::string& name : definitions_.families[static_cast<std::size_t>(face)])
        if (const FontData* data = find_font(name)) chain.push_back(std::make_unique<FreeTypeFace>(*data));
    const auto with_m = std::find_if(chain.begin(), chain.end(), [](const auto& font) { return font->covers('M'); });
    if (with_m == chain.end()) return wide;  // ImGui's built-in font: every glyph one cell
    const float cell = advance_in_ems((*with_m)->get(), FT_Get_Char_Index((*with_m)->get(), 'M'));
    if (cell <= 0.0f) return wide;
    CharacterSet taken;
    for (const auto& font : chain) {
        FT_Face ft = font->get();
        if (ft == nullptr) continue;
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(ft, &glyph); glyph != 0; c = FT_Get_Next_Char(ft, c, &glyph)) {
            const auto code_point = static_cast<char32_t>(c);
            if (c >= CharacterSet::END || is_control(code_point) || !is_ambiguous_width(code_point) || is_default_ignorable(code_point)) continue;
            if (taken.insert(code_point) && advance_in_ems(ft, glyph) > cells * cell) wide.insert(code_point);
        }
    }
    return wide;
}

const FontData* FontLibrary::find_font(const std::string& name) const {
    for (const FontData& font : definitions_.fonts)
        if (font.name == name && !font.bytes.empty()) return &font;
    return nullptr;
}

ImFont* FontLibrary::add_face(ImFontAtlas& atlas, FontFace face, int pixels, const ImWchar* ranges) {
    ImFont* result = nullptr;
    float primary_line_to_em = 0.0f;
    for (const std::string& name : definitions_.families[static_cast<std::size_t>(face)]) {
        const FontData* data = find_font(name);
        if (data == nullptr) continue;
        float size = static_cast<float>(pixels);
        if (result == nullptr) {
            primary_line_to_em = data->line_to_em;
        } else if (primary_line_to_em > 0.0f && data->line_to_em > 0.0f) {
            size = std::round(size * data->line_to_em / primary_line_to_em);  // same em as the primary
        }
        ImFontConfig config;
        // ImGui copies font bytes it does not own, 19 MB for the CJK face at every size. Claim
        // ownership while adding (no copy), then give it back so the atlas never frees the
        // bytes, which stay ours and are shared by every size.
        config.FontDataOwnedByAtlas = true;
        config.FontNo = data->face_index;
        config.MergeMode = result != nullptr;
        config.OversampleH = 1;
        config.OversampleV = 1;
        if (!data->hinted) config.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_NoHinting;
        if (data->embolden) config.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_Bold;
        ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<char*>(data->bytes.data()),
                                                  static_cast<int>(data->bytes.size()),
                                                  size, &config, ranges);
        atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        if (result == nullptr) result = font;
    }
    if (result == nullptr) {
        // Last resort: ImGui's built-in bitmap font, scaled to the size.
        ImFontConfig config;
        config.SizePixels = static_cast<float>(pixels);
        result = atlas.AddFontDefault(&config);
    }
    return result;
}

bool FontLibrary::bakes_whole_set(const SizeKey& key) const {
    const std::size_t total = glyphs_.count();
    const auto pixels = static_cast<std::size_t>(key.pixels);
    return total <= FULL_SET_GLYPHS && total * pixels * pixels <= GLYPH_AREA_BUDGET;
}

// What a size baked on demand holds next: the base set and what was drawn with it (or any
// size) or near the view since the last rebuild, on top of what it held (so scrolling back
// and forth costs nothing) until that grows past LIMITED_SET_GLYPHS; then only what is on
// screen and near it.
void FontLibrary::choose_on_demand_set(OnDemandGlyphs& glyphs) const {
    CharacterSet next = base_glyphs();
    next.insert_all(drawn_any_size_);
    next.insert_all(glyphs.drawn);
    next.insert_all(glyphs.nearby);
    if (next.count() + glyphs.held.count() <= LIMITED_SET_GLYPHS + base_glyphs().count()) next.insert_all(glyphs.held);
    glyphs.held = std::move(next);
    glyphs.ranges = glyph_ranges(glyphs.held);
    glyphs.drawn.clear();
    glyphs.nearby.clear();
}

// ImGui draws its fallback glyph (U+FFFD) for a character no font holds; an empty glyph of
// no width makes a default-ignorable character draw as nothing instead.
void FontLibrary::add_empty_ignorable_glyphs(const CharacterSet& baked) {
    std::vector<char32_t> ignorable;
    baked.for_each([&](char32_t c) {
        if (c >= 0x80 && is_default_ignorable(c)) ignorable.push_back(c);
    });
    if (ignorable.empty()) return;
    for (Baked& size : baked_) {
        ImFont& font = *size.font;
        if (font.ConfigData == nullptr) continue;
        for (char32_t c : ignorable) font.AddGlyph(font.ConfigData, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        font.BuildLookupTable();
    }
}

// The sizes to bake: those used since the previous rebuild and those asked for since, the
// body size first (the first font added becomes the atlas default). Moves them out of baked_.
std::vector<FontLibrary::Baked> FontLibrary::take_sizes_in_use() {
    std::vector<Baked> sizes;
    for (Baked& baked : baked_)
        if (baked.last_used + 1 >= generation_) sizes.push_back(std::move(baked));
    for (const SizeKey& key : pending_)
        if (std::none_of(sizes.begin(), sizes.end(), [&](const Baked& size) { return size.key == key; })) sizes.push_back(Baked{key});
    const SizeKey body{FontFace::Proportional, to_pixels(BODY_POINTS)};
    const auto body_at = std::find_if(sizes.begin(), sizes.end(), [&](const Baked& size) { return size.key == body; });
    Baked body_size = body_at != sizes.end() ? std::move(*body_at) : Baked{body};
    if (body_at != sizes.end()) sizes.erase(body_at);
    sizes.insert(sizes.begin(), std::move(body_size));
    return sizes;
}

// Which glyphs each size holds: the whole set where it fits, else a set chosen on demand. A
// size new to baking on demand (a zoom step) starts from what its face showed at the size
// that stood in for it, so its first frame draws the same characters.
void FontLibrary::choose_glyph_sets(std::vector<Baked>& sizes) {
    std::array<std::unique_ptr<CharacterSet>, FONT_FACE_COUNT> drawn_by_face;
    for (const Baked& size : sizes) {
        if (size.on_demand == nullptr) continue;
        auto& drawn = drawn_by_face[static_cast<std::size_t>(size.key.face)];
        if (drawn == nullptr) drawn = std::make_unique<CharacterSet>();
        drawn->insert_all(size.on_demand->drawn);
    }
    bool whole_set_any = false;
    any_limited_ = false;
    for (Baked& size : sizes) {
        if (bakes_whole_set(size.key)) {
            size.on_demand.reset();
            whole_set_any = true;
            continue;
        }
        if (size.on_demand == nullptr) {
            size.on_demand = std::make_unique<OnDemandGlyphs>();
            if (const auto& drawn = drawn_by_face[static_cast<std::size_t>(size.key.face)]) size.on_demand->drawn = *drawn;
        }
        choose_on_demand_set(*size.on_demand);
        any_limited_ = true;
    }
    drawn_any_size_.clear();
    ranges_ = whole_set_any ? glyph_ranges(glyphs_) : std::vector<ImWchar>{0};
}

// Adds every size in baked_ to the cleared atlas and builds it.
void FontLibrary::bake_atlas(ImFontAtlas& atlas) {
    for (Baked& size : baked_) {
        const ImWchar* ranges = size.on_demand != nullptr ? size.on_demand->ranges.data() : ranges_.data();
        size.font = add_face(atlas, size.key.face, size.key.pixels, ranges);
        size.last_used = generation_;
    }
    if (atlas.Build()) {
        add_empty_ignorable_glyphs(glyphs_);
        return;
    }
    // Never leave ImGui without an atlas: fall back to the built-in font at every size.
    atlas.Clear();
    for (Baked& baked : baked_) {
        ImFontConfig config;
        config.SizePixels = static_cast<float>(baked.key.pixels);
        baked.font = atlas.AddFontDefault(&config);
    }
    atlas.Build();
}

void FontLibrary::rebuild(ImGuiIO& io) {
    rebuild(*io.Fonts);
    io.FontDefault = default_font();
}

void FontLibrary::rebuild(ImFontAtlas& atlas) {
    // Keep what was used since the previous rebuild, plus what was asked for since.
    std::vector<Baked> sizes = take_sizes_in_use();
    ++generation_;
    choose_glyph_sets(sizes);

    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    baked_ = std::move(sizes);
    last_drawn_with_ = nullptr;
    bake_atlas(atlas);
    pending_.clear();
    glyphs_changed_ = false;
}

#include "toolkit/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>

#include <algorithm>
#include <cmath>

#include "core/utf8.h"

namespace {

// Always in the set: printable ASCII and Latin-1, the replacement character and the
// ellipsis ImGui draws for clipped text.
void add_base_glyphs(std::bitset<0x10000>& glyphs) {
    for (char32_t c = 0x20; c <= 0x7E; ++c) glyphs.set(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) glyphs.set(c);
    glyphs.set(0xFFFD);
    glyphs.set(0x2026);
}

// ImGui sizes a font so that ascender minus descender spans the requested pixels. Faces
// differ a lot in that ratio (DejaVu 1.16 em, Noto CJK 1.45 em), so a fallback merged at
// the same size would draw its characters visibly smaller than the primary's. This is the
// ratio that lets each fallback be sized to the primary's em instead.
float line_to_em_ratio(const FontData& font) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 0.0f;
    float ratio = 0.0f;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.bytes.data()),
                           static_cast<FT_Long>(font.bytes.size()), font.face_index, &face) == 0) {
        if (face->units_per_EM > 0)
            ratio = static_cast<float>(face->ascender - face->descender) / static_cast<float>(face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ratio;
}

}  // namespace

FontLibrary::FontLibrary() { add_base_glyphs(glyphs_); }

void FontLibrary::set_definitions(FontDefinitions definitions) {
    definitions_ = std::move(definitions);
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
    if (code_point == 0 || code_point >= glyphs_.size()) return;
    if (!glyphs_.test(code_point)) {
        glyphs_.set(code_point);
        glyphs_changed_ = true;
    }
}

void FontLibrary::note_text(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {  // the base set holds printable ASCII
            ++pos;
            continue;
        }
        note_code_point(utf8::decode_next(text, pos));
    }
}

void FontLibrary::note_drawn_code_point(char32_t code_point) {
    if (code_point < 0x80 || code_point >= drawn_.size()) return;
    drawn_.set(code_point);
    if (!glyphs_.test(code_point)) note_code_point(code_point);
    if (any_limited_ && !limited_set_.test(code_point)) glyphs_changed_ = true;
}

void FontLibrary::note_drawn_text(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        note_drawn_code_point(utf8::decode_next(text, pos));
    }
}

const FontData* FontLibrary::find_font(const std::string& name) const {
    for (const FontData& font : definitions_.fonts)
        if (font.name == name && !font.bytes.empty()) return &font;
    return nullptr;
}

std::vector<ImWchar> FontLibrary::glyph_ranges(const std::bitset<0x10000>& glyphs) {
    std::vector<ImWchar> ranges;
    for (std::size_t c = 1; c < glyphs.size(); ++c) {
        if (!glyphs.test(c)) continue;
        std::size_t end = c;
        while (end + 1 < glyphs.size() && glyphs.test(end + 1)) ++end;
        ranges.push_back(static_cast<ImWchar>(c));
        ranges.push_back(static_cast<ImWchar>(end));
        c = end;
    }
    ranges.push_back(0);
    return ranges;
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

void FontLibrary::rebuild(ImGuiIO& io) {
    ImFontAtlas& atlas = *io.Fonts;

    // Keep what was used since the previous rebuild, plus what was asked for since.
    std::vector<SizeKey> keys;
    for (const Baked& baked : baked_)
        if (baked.last_used + 1 >= generation_) keys.push_back(baked.key);
    for (const SizeKey& key : pending_)
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    const SizeKey body{FontFace::Proportional, to_pixels(BODY_POINTS)};
    keys.erase(std::remove(keys.begin(), keys.end(), body), keys.end());
    keys.insert(keys.begin(), body);  // the first font added becomes the atlas default

    ++generation_;
    ranges_ = glyph_ranges(glyphs_);
    const std::size_t glyph_total = glyphs_.count();
    const auto limited = [&](const SizeKey& key) {
        return glyph_total * static_cast<std::size_t>(key.pixels) * static_cast<std::size_t>(key.pixels) > GLYPH_AREA_BUDGET;
    };
    any_limited_ = std::any_of(keys.begin(), keys.end(), limited);
    if (any_limited_) {
        std::bitset<0x10000> base;
        add_base_glyphs(base);
        limited_set_ = base | (drawn_ & glyphs_);
        limited_ranges_ = glyph_ranges(limited_set_);
        // What is drawn from now on builds the next limited set, so it follows the view.
        drawn_.reset();
    }
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;

    baked_.clear();
    for (const SizeKey& key : keys) {
        const ImWchar* ranges = limited(key) ? limited_ranges_.data() : ranges_.data();
        baked_.push_back(Baked{key, add_face(atlas, key.face, key.pixels, ranges), generation_});
    }
    if (!atlas.Build()) {
        // Never leave ImGui without an atlas: fall back to the built-in font at every size.
        atlas.Clear();
        for (Baked& baked : baked_) {
            ImFontConfig config;
            config.SizePixels = static_cast<float>(baked.key.pixels);
            baked.font = atlas.AddFontDefault(&config);
        }
        atlas.Build();
    }

    io.FontDefault = baked_.front().font;
    pending_.clear();
    glyphs_changed_ = false;
}

#pragma once
// Fonts for every view at any size, crisp. Views ask for a face and a size in points and
// get an ImFont baked at exactly that many physical pixels; a size or character that is not
// in the atlas yet is recorded and baked by rebuild(), which the shell calls between frames
// (ImGui forbids touching the atlas inside a frame). Until then the nearest baked size
// stands in, scaled, for that one frame.
//
// The glyph set holds only the characters that were actually shown or noted (interface
// texts, a document's own characters), so the atlas stays small even with a CJK fallback
// face. A document with more distinct characters than one rebuild can bake quickly (a
// dictionary, a character table) is baked as the view shows it: what is on screen and what
// was near it, so a scroll step costs at most a rebuild of a bounded set. Every plane is
// covered (ImGui is built with 32-bit characters): emoji and the supplementary ideographs are
// drawn like any other character. Default-ignorable characters (variation selectors, joiners,
// tags) are baked as empty zero-width glyphs, so they never show as a replacement box.
// ImFont pointers are valid until the next rebuild only: never keep them across frames.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "core/character_set.h"
#include "toolkit/type_sizes.h"

enum class FontFace { Proportional, ProportionalBold, Monospace };
inline constexpr std::size_t FONT_FACE_COUNT = 3;

struct FontData {
    std::string name;
    std::string_view bytes;                // a TrueType/OpenType file or collection
    std::shared_ptr<const void> storage;   // keeps `bytes` alive (a mapped file, a buffer)
    int face_index = 0;                    // face within a collection
    float line_to_em = 0.0f;               // (ascender - descender) / em, filled in by FontLibrary
    // False for faces of pictures (emoji, dingbats): hinting their detailed outlines costs
    // about four times the rasterising and sharpens nothing a reader would see.
    bool hinted = true;
    // Drawn bolder by the rasteriser (FreeType's emboldening): the bold stand-in of a face
    // whose family has no bold file.
    bool embolden = false;
};

// Which font files make up each face: the first name is the primary font, the rest are
// fallbacks for the characters it lacks, in order.
struct FontDefinitions {
    std::vector<FontData> fonts;
    std::array<std::vector<std::string>, FONT_FACE_COUNT> families;
};

class FontLibrary {
public:
    static constexpr float MIN_POINTS = 4.0f;
    static constexpr float MAX_POINTS = 200.0f;

    FontLibrary();

    // Fonts the rasteriser cannot open are dropped here, so a broken file on disk can never
    // leave the atlas unbuilt.
    void set_definitions(FontDefinitions definitions);

    // Whether the rasteriser can open this face (a usable TrueType/OpenType font).
    static bool is_usable(const FontData& font);
    const FontDefinitions& definitions() const { return definitions_; }

    // Physical pixels per point; a change re-bakes every size.
    void set_ui_scale(float scale);
    float ui_scale() const { return ui_scale_; }

    // A font for `face` at `points`. Never null once rebuild() has run.
    ImFont* get(FontFace face, float points);

    // Pixel size that `points` is baked and drawn at (whole pixels), for ImDrawList::AddText.
    float pixel_size(float points) const;

    // Makes sure the characters of `text` (UTF-8) are in the glyph set by the next rebuild.
    void note_text(std::string_view text);
    void note_code_point(char32_t code_point);

    // Records that a character is on screen this frame, drawn with `font` (one this library
    // returned; null for "any size", as interface texts drawn at several sizes are). Sizes
    // that cannot bake the whole set (see FULL_SET_GLYPHS, GLYPH_AREA_BUDGET) bake the base
    // set and what was drawn with them recently; a character drawn at such a size for the
    // first time asks for a rebuild, so it shows from the next frame.
    void note_drawn_code_point(char32_t code_point, const ImFont* font = nullptr);
    void note_drawn_text(std::string_view text, const ImFont* font = nullptr);

    // Characters about to come on screen with `font` (the rows just past the view's edges):
    // baked along with the next rebuild so a scroll step rarely needs one of its own, never a
    // reason for a rebuild by themselves.
    void note_nearby_code_point(char32_t code_point, const ImFont* font);
    bool bakes_on_demand() const { return any_limited_; }

    // The East Asian ambiguous-width characters (East_Asian_Width=A: ①, ※, →, Greek, box
    // drawing, ...) that `face` draws wider than `cells` times its 'M', the cell of the
    // monospace face. Each is measured in the font that the merged face takes it from (the
    // first of the chain that has it), at the em it is merged at: the same answer at every
    // size, as hinting moves an advance by under a pixel. Read from the font files, not the
    // atlas (which holds only what was shown), once per face and definitions (a few
    // milliseconds), then kept.
    const CharacterSet& ambiguous_wider_than(FontFace face, float cells);
    // Different after every set_definitions(), and between libraries: answers keyed by it
    // (the cells above) are stale when it changes.
    std::uint64_t definitions_id() const { return definitions_id_; }

    // How many of the characters noted so far no installed face covers after the whole
    // fallback chain (controls, which are drawn in caret notation, and default-ignorable
    // characters, which are drawn as nothing, do not count).
    std::size_t uncovered_character_count() const;

    bool needs_rebuild() const { return glyphs_changed_ || !pending_.empty(); }

    // Rebakes the atlas of `io` with every size in use and the whole glyph set, and makes the
    // body font ImGui's default. Call only outside NewFrame()..Render(); afterwards the
    // renderer must upload the atlas texture again.
    void rebuild(ImGuiIO& io);
    // The same bake into an atlas that no ImGui context uses yet, which needs no context and
    // so may run on another thread while the window is made; the context that takes the atlas
    // is then given default_font().
    void rebuild(ImFontAtlas& atlas);
    ImFont* default_font() const { return baked_.empty() ? nullptr : baked_.front().font; }

    // Changes with every rebuild: layouts measured with the fonts of an older generation
    // (possibly stand-ins of another size) must be measured again.
    std::uint64_t generation() const { return generation_; }

private:
    struct SizeKey {
        FontFace face;
        int pixels;
        bool operator==(const SizeKey&) const = default;
    };
    // What a size that cannot bake the whole set holds, and what was drawn with it (or will
    // be soon) since the last rebuild.
    struct OnDemandGlyphs {
        CharacterSet held;
        CharacterSet drawn;
        CharacterSet nearby;
        std::vector<ImWchar> ranges;  // must outlive the atlas build
    };
    struct Baked {
        SizeKey key;
        ImFont* font = nullptr;
        std::uint64_t last_used = 0;
        std::unique_ptr<OnDemandGlyphs> on_demand;  // null when the size holds the whole set
    };

    int to_pixels(float points) const;
    const FontData* find_font(const std::string& name) const;
    ImFont* add_face(ImFontAtlas& atlas, FontFace face, int pixels, const ImWchar* ranges);
    bool bakes_whole_set(const SizeKey& key) const;
    Baked* baked_for(const ImFont* font);
    void choose_on_demand_set(OnDemandGlyphs& glyphs) const;
    std::vector<Baked> take_sizes_in_use();
    void choose_glyph_sets(std::vector<Baked>& sizes);
    void bake_atlas(ImFontAtlas& atlas);
    void add_empty_ignorable_glyphs(const CharacterSet& baked);
    CharacterSet measure_ambiguous_wider_than(FontFace face, float cells) const;

    FontDefinitions definitions_;
    std::uint64_t definitions_id_ = 0;
    struct AmbiguousWide {
        float cells = 0.0f;
        std::unique_ptr<CharacterSet> characters;  // null until asked for
    };
    std::array<AmbiguousWide, FONT_FACE_COUNT> ambiguous_wide_;  // per face, for definitions_
    float ui_scale_ = 1.0f;
    CharacterSet glyphs_;  // everything noted: the whole set, baked where it fits
    bool glyphs_changed_ = true;
    std::vector<Baked> baked_;
    std::vector<SizeKey> pending_;
    std::vector<ImWchar> ranges_;  // must outlive the atlas build
    // Bounds the atlas and the time of a rebuild. One size bakes the whole glyph set only
    // while it holds at most FULL_SET_GLYPHS characters (a Japanese novel's 3,000 fit, with
    // room) and glyphs x pixels^2 stays within GLYPH_AREA_BUDGET pixels (about 2900 x 2900;
    // the novel fits up to about 50 px). Beyond that a size holds what is on screen and near
    // it, at most LIMITED_SET_GLYPHS characters before the set is trimmed to the screen.
    static constexpr std::size_t FULL_SET_GLYPHS = 8192;
    static constexpr std::size_t GLYPH_AREA_BUDGET = 8u << 20;
    static constexpr std::size_t LIMITED_SET_GLYPHS = 3072;
    CharacterSet drawn_any_size_;  // drawn with no font named, or one not baked yet
    bool any_limited_ = false;
    Baked* last_drawn_with_ = nullptr;  // the size the previous note found, looked at first
    std::uint64_t generation_ = 1;
};

#pragma once
// Fonts for every view at any size, crisp. Views ask for a face and a size in points and
// get an ImFont baked at exactly that many physical pixels; a size or character that is not
// in the atlas yet is recorded and baked by rebuild(), which the shell calls between frames
// (ImGui forbids touching the atlas inside a frame). Until then the nearest baked size
// stands in, scaled, for that one frame.
//
// The glyph set holds only the characters that were actually shown or noted (interface
// texts, a document's own characters), so the atlas stays small even with a CJK fallback
// face. ImFont pointers are valid until the next rebuild only: never keep them across frames.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

enum class FontFace { Proportional, ProportionalBold, Monospace };
inline constexpr std::size_t FONT_FACE_COUNT = 3;

struct FontData {
    std::string name;
    std::string_view bytes;                // a TrueType/OpenType file or collection
    std::shared_ptr<const void> storage;   // keeps `bytes` alive (a mapped file, a buffer)
    int face_index = 0;                    // face within a collection
    float line_to_em = 0.0f;               // (ascender - descender) / em, filled in by FontLibrary
};

// Which font files make up each face: the first name is the primary font, the rest are
// fallbacks for the characters it lacks, in order.
struct FontDefinitions {
    std::vector<FontData> fonts;
    std::array<std::vector<std::string>, FONT_FACE_COUNT> families;
};

class FontLibrary {
public:
    static constexpr float BODY_POINTS = 14.0f;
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

    // Records that a character is on screen this frame. Large sizes of a large glyph set bake
    // only the base set and what was drawn recently (see GLYPH_AREA_BUDGET); a character drawn
    // at such a size for the first time asks for a rebuild, so it shows from the next frame.
    void note_drawn_code_point(char32_t code_point);
    void note_drawn_text(std::string_view text);

    bool needs_rebuild() const { return glyphs_changed_ || !pending_.empty(); }

    // Rebakes the atlas of `io` with every size in use and the whole glyph set, and makes the
    // body font ImGui's default. Call only outside NewFrame()..Render(); afterwards the
    // renderer must upload the atlas texture again.
    void rebuild(ImGuiIO& io);

    // Changes with every rebuild: layouts measured with the fonts of an older generation
    // (possibly stand-ins of another size) must be measured again.
    std::uint64_t generation() const { return generation_; }

private:
    struct SizeKey {
        FontFace face;
        int pixels;
        bool operator==(const SizeKey&) const = default;
    };
    struct Baked {
        SizeKey key;
        ImFont* font = nullptr;
        std::uint64_t last_used = 0;
    };

    int to_pixels(float points) const;
    const FontData* find_font(const std::string& name) const;
    ImFont* add_face(ImFontAtlas& atlas, FontFace face, int pixels, const ImWchar* ranges);
    static std::vector<ImWchar> glyph_ranges(const std::bitset<0x10000>& glyphs);

    FontDefinitions definitions_;
    float ui_scale_ = 1.0f;
    std::bitset<0x10000> glyphs_;  // ImGui here keeps 16-bit characters: the Basic Multilingual Plane
    bool glyphs_changed_ = true;
    std::vector<Baked> baked_;
    std::vector<SizeKey> pending_;
    std::vector<ImWchar> ranges_;  // must outlive the atlas build
    // Bounds the atlas: one size bakes the whole glyph set only while glyphs x pixels^2 stays
    // within this many pixels (about 2900 x 2900); a Japanese novel's 3,000 characters fit up
    // to about 50 px, beyond that a size holds what is on screen.
    static constexpr std::size_t GLYPH_AREA_BUDGET = 8u << 20;
    std::bitset<0x10000> drawn_;        // drawn since the set was last trimmed
    std::bitset<0x10000> limited_set_;  // what the limited sizes hold
    bool any_limited_ = false;
    std::vector<ImWchar> limited_ranges_;  // must outlive the atlas build
    std::uint64_t generation_ = 1;
};

#pragma once
// The pictures of one Markdown document. A picture is read only when it first comes near the
// view (reading every picture of a long page at load would take seconds and gigabytes), with
// the image view's own decoders and their limits, shrunk to the size it is drawn at, and kept
// on the GPU while the textures of all pictures together stay within a byte budget; past it,
// the pictures that were near the view longest ago give their textures back (their size stays
// known, so the page does not move) and are read again when they come back.
//
// Owned by the document (MarkdownDoc), so its textures are freed with it; the Markdown view
// tells it each frame which pictures are near. Only this file opens picture files: regular
// files only, each decoded as a picture and nothing else, so a document can show pixels of the
// files it names and learn nothing more of them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "toolkit/frame.h"
#include "toolkit/gpu_texture.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_render_cache.h"

// Textures of all of a document's pictures together, beyond those near the view.
inline constexpr std::size_t MARKDOWN_PICTURE_BUDGET_BYTES = std::size_t{128} << 20;
// Pixels of one picture's texture at most, however tall it is drawn (64 MB).
inline constexpr std::uint64_t MARKDOWN_PICTURE_MAX_PIXELS = std::uint64_t{16} << 20;
// A picture not read yet is laid out at this size, the shape of a common screenshot. Once it
// is read, the view keeps the block at its top in place, so what follows moves and what the
// reader looks at does not.
inline constexpr MarkdownPictureSize MARKDOWN_PICTURE_ESTIMATE{640, 400};

enum class PictureState : std::uint8_t {
    Waiting,      // not read yet: laid out at the estimate
    Shown,        // read; its texture is drawn
    Evicted,      // read once, its texture given back for the budget: read again when near
    Placeholder,  // remote, missing, or not a picture the codecs read
};

struct MarkdownPicture {
    PictureState state = PictureState::Waiting;
    std::string reason;             // why it is a placeholder, shown on hover
    TiledTexture texture;           // while Shown: the picture shrunk to the size it is drawn at
    std::size_t texture_bytes = 0;
    std::uint64_t last_near = 0;    // the update that last found it near the view
    double resize_since = -1.0;     // frame time since its drawn size no longer suits its texture; -1: it suits
};

// A picture near the view this frame, with its fragment's width in ImGui pixels.
struct PictureNear {
    std::int32_t picture = -1;
    float drawn_width = 0.0f;
    bool on_screen = false;  // read before those only near
};

struct MarkdownPictures {
    bool started = false;
    std::vector<MarkdownPicture> pictures;   // per MarkdownModel::picture_sources
    std::vector<MarkdownPictureSize> sizes;  // what the layout takes, per picture
    std::uint64_t generation = 1;            // moves on whenever one of `sizes` changes
    std::uint64_t updates = 0;
    std::size_t texture_bytes = 0;           // of every picture together
    std::size_t budget_bytes = MARKDOWN_PICTURE_BUDGET_BYTES;
    std::size_t reads = 0;                   // pictures decoded so far, counting reads after an eviction
    std::vector<std::uint32_t> resident;     // pictures that hold a texture
    std::vector<PictureNear> nearby;         // the view's list for this frame, kept for its capacity
};

// Sorts the model's pictures into remote ones (placeholders at once; nothing is opened) and
// the rest (read when near). Called once, after the model is parsed.
void start_markdown_pictures(MarkdownPictures& pictures, const MarkdownModel& model);

// What the document's pictures need this frame: those in `pictures.nearby` are read (on screen
// first, within a time budget; the frame asks for another when some wait), read again at a
// new size once their drawn size has settled away from their texture's, and kept; textures
// past the budget are given back. Relative sources are found from `folder`. `column_width` and
// `scale` (ImGui pixels per picture pixel) size the first read of a picture.
void update_markdown_pictures(Frame& frame, MarkdownPictures& pictures, const MarkdownModel& model, const std::filesystem::path& folder,
                              float column_width, float scale);

// The layout's view of the pictures at `scale`.
inline MarkdownPictureSizes markdown_picture_sizes(const MarkdownPictures& pictures, float scale) {
    return {std::span<const MarkdownPictureSize>(pictures.sizes), scale};
}

#include "viewer/img/picture.h"

#include "codec/quarter_turn.h"
#include "viewer/tiled_texture.h"

namespace {

constexpr const char* TEXTURE_NAME = "img";
constexpr const char* PREVIEW_TEXTURE_NAME = "img_preview";

}  // namespace

void set_displayed_picture(ImageDoc& document, TextureStore& store, const PixelImage& picture) {
    document.texture = TiledTexture{};  // free the old textures before the new ones exist
    document.texture = upload_tiled_texture(store, TEXTURE_NAME, picture);
    // As the view turns it: a reloaded picture keeps the turn of the one it replaces.
    const bool swap = turn_swaps_sides(document.rotation);
    document.display_width = static_cast<float>(swap ? picture.height : picture.width);
    document.display_height = static_cast<float>(swap ? picture.width : picture.height);
}

void set_growing_picture(ImageDoc& document, TextureStore& store, std::uint32_t width, std::uint32_t height) {
    document.texture = TiledTexture{};
    document.preview = TiledTexture{};
    document.texture = create_tiled_texture(store, TEXTURE_NAME, width, height);
    document.rows_shown = 0;
    if (!document.image.pixels.empty()) document.preview = upload_tiled_texture(store, PREVIEW_TEXTURE_NAME, document.image);
    document.display_width = static_cast<float>(width);
    document.display_height = static_cast<float>(height);
}

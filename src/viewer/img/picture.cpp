#include "viewer/img/picture.h"

#include "viewer/tiled_texture.h"

namespace {

constexpr const char* TEXTURE_NAME = "img";

}  // namespace

void set_displayed_picture(ImageDoc& document, TextureStore& store, const PixelImage& picture) {
    document.texture = TiledTexture{};  // free the old textures before the new ones exist
    document.texture = upload_tiled_texture(store, TEXTURE_NAME, picture);
    document.display_width = static_cast<float>(picture.width);
    document.display_height = static_cast<float>(picture.height);
}

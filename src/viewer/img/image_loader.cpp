#include "viewer/img/image_loader.h"

Document load_image_document(const std::filesystem::path& path, TextureStore& textures) {
    (void)path;
    (void)textures;
    return error_document("画像の表示はまだ使えません");
}

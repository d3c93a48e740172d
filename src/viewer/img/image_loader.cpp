#include "viewer/img/image_loader.h"

#include "platform/platform.h"
#include "viewer/img/codec/image_decoders.h"
#include "viewer/img/image_view.h"

Document load_image_document(const std::filesystem::path& path, TextureStore& textures) {
    auto decoded = decode_image_file(path);
    if (!decoded) return error_document(decoded.error());
    RgbaImage& rgba = decoded.value();

    ImageDoc document;
    // Opaque pictures are already premultiplied; only alpha needs the table pass.
    document.image = rgba.has_alpha ? PixelImage::from_straight_rgba(rgba.width, rgba.height, std::move(rgba.pixels))
                                    : PixelImage{rgba.width, rgba.height, std::move(rgba.pixels)};
    document.texture = upload_texture(textures, "img", document.image);
    document.path = path;
    document.display_width = static_cast<float>(document.image.width);
    document.display_height = static_cast<float>(document.image.height);
    document.file_size = platform::file_size(path).value_or(0);
    return document;
}

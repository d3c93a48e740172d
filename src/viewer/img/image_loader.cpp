#include "viewer/img/image_loader.h"

#include "platform/platform.h"
#include "codec/image_decoders.h"
#include "viewer/img/picture.h"

Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures) {
    auto decoded = decode_image_file(path);
    if (!decoded) return Result<ImageDoc>::failure(decoded.error());
    RgbaImage& rgba = decoded.value();

    ImageDoc document;
    // Opaque pictures are already premultiplied; only alpha needs the table pass.
    document.image = rgba.has_alpha ? PixelImage::from_straight_rgba(rgba.width, rgba.height, std::move(rgba.pixels))
                                    : PixelImage{rgba.width, rgba.height, std::move(rgba.pixels)};
    set_displayed_picture(document, textures, document.image);
    document.path = path;
    document.file_size = platform::file_size(path).value_or(0);
    return document;
}

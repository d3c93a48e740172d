/*
 * Builds an image document in two stages: decoding and premultiplying on the CPU, then the texture
 * upload, which needs the first stage's pixels.
 */
#include "viewer/img/image_loader.h"

#include "codec/image_decoders.h"
#include "codec/premultiply.h"
#include "platform/platform.h"
#include "viewer/img/picture.h"

Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass) {
    auto decoded = decode_image_file(path, pass);
    if (!decoded) return Result<ImageDoc>::failure(decoded.error());

    ImageDoc document;
    // The decoded pixels are moved, not copied. Rotation is still 0, so the display sides are the
    // picture's own.
    document.image = premultiply(std::move(decoded.value()));
    document.display_width = static_cast<float>(document.image.width);
    document.display_height = static_cast<float>(document.image.height);
    document.path = path;
    // A size that cannot be read is recorded as 0; the load still succeeds.
    document.file_size = platform::file_size(path).value_or(0);
    return document;
}

void attach_image_document(ImageDoc& document, TextureStore& textures) {
    set_displayed_picture(document, textures, document.image);
}

Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures) {
    auto document = read_image_document(path);
    if (document) attach_image_document(document.value(), textures);
    return document;
}

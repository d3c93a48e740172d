#include "viewer/img/image_loader.h"

#include "codec/image_decoders.h"
#include "codec/premultiply.h"
#include "platform/platform.h"
#include "viewer/img/picture.h"

Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures) {
    auto decoded = decode_image_file(path);
    if (!decoded) return Result<ImageDoc>::failure(decoded.error());

    ImageDoc document;
    document.image = premultiply(std::move(decoded.value()));
    set_displayed_picture(document, textures, document.image);
    document.path = path;
    document.file_size = platform::file_size(path).value_or(0);
    return document;
}

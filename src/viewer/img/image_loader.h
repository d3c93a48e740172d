#pragma once

#include <filesystem>

#include "core/result.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"

// Decodes the image (codec chosen by extension, never by content) and uploads it as texture
// "img", in tiles when it exceeds the GPU's largest texture. A failure is the codec layer's
// message.
Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures);

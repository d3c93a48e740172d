#pragma once

#include <filesystem>

#include "detect/document.h"
#include "toolkit/texture_store.h"

// Decodes the image (codec chosen by extension, never by content) and uploads it as texture
// "img", in tiles when it exceeds the GPU's largest texture. Failures give the
// Error document with the codec layer's message.
Document load_image_document(const std::filesystem::path& path, TextureStore& textures);

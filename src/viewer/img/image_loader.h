#pragma once

#include <filesystem>

#include "detect/document.h"
#include "toolkit/texture_store.h"

// Decodes the image (codec chosen by extension) and uploads it as texture "img".
Document load_image_document(const std::filesystem::path& path, TextureStore& textures);

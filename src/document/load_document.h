#pragma once

#include <filesystem>

#include "document/document.h"
#include "toolkit/texture_store.h"

// Detects the kind and loads the file completely. Never fails outward: every problem becomes
// the Error document. `textures` is used only for the Image document's upload.
Document load_document(const std::filesystem::path& path, TextureStore& textures);

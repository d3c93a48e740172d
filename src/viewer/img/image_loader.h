#pragma once

#include <filesystem>

#include "core/result.h"
#include "core/work_signal.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"

// Decodes the image (codec chosen by its signature, else by its extension) and premultiplies
// it, without touching the GPU: safe on a load's worker thread. `pass` follows the bytes
// decoded. A failure is the codec layer's message.
Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass = {});

// On the GUI thread, before the picture is first shown: uploads it as texture "img", in tiles
// when it exceeds the GPU's largest texture.
void attach_image_document(ImageDoc& document, TextureStore& textures);

// Both at once.
Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures);

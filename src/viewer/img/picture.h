#pragma once
// The image view's picture: what goes to the GPU.

#include <cstdint>

#include "codec/pixel_image.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"

// Makes `picture` the one the view draws: frees the old textures first, uploads `picture` as
// texture "img" (tiles "img_{row}_{column}" beyond the GPU's largest texture) and takes its
// size as the display size.
void set_displayed_picture(ImageDoc& document, TextureStore& store, const PixelImage& picture);

// For a picture whose rows come later (image_growth.h): makes the textures "img" of the whole
// picture's `width` x `height`, no row shown yet, and uploads the document's `image`, a reduced
// copy when there is one, as "img_preview".
void set_growing_picture(ImageDoc& document, TextureStore& store, std::uint32_t width, std::uint32_t height);

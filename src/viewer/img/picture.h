#pragma once
// The image view's picture: quarter turns of the decoded picture and what goes to the GPU.

#include <cstdint>

#include "codec/pixel_image.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"

// A quarter-turned copy: 90 clockwise, 180, 270 clockwise (90 counter-clockwise); any other
// value (after mod 360) gives an unchanged copy.
PixelImage rotate_image(const PixelImage& source, std::uint16_t degrees);

// Makes `picture` the one the view draws: frees the old textures first, uploads `picture` as
// texture "img" (tiles "img_{row}_{column}" beyond the GPU's largest texture) and takes its
// size as the display size.
void set_displayed_picture(ImageDoc& document, TextureStore& store, const PixelImage& picture);

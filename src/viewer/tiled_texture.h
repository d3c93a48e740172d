#pragma once
// Pictures on the GPU for every view that shows one (images, PDF pages): the upload that
// splits a picture into tiles when it exceeds the GPU's largest texture, and their drawing.

#include <string_view>

#include <imgui.h>

#include "codec/pixel_image.h"
#include "toolkit/gpu_texture.h"
#include "toolkit/texture_store.h"

// Uploads `image` as one texture named `name`, or as a grid of overlapping tiles named
// "{name}_{row}_{column}" when a side exceeds the store's largest texture size.
TiledTexture upload_tiled_texture(TextureStore& store, std::string_view name, const PixelImage& image);

// Draws `texture` with its first pixel at `origin` (ImGui pixels), each picture pixel `scale`
// ImGui pixels wide, with premultiplied blending. Tiles outside the clip rectangle are skipped.
void draw_tiled_texture(TextureStore& store, ImDrawList& painter, const TiledTexture& texture, ImVec2 origin, float scale);

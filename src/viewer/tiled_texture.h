#pragma once
// Pictures on the GPU for every view that shows one (images, PDF pages): the upload that
// splits a picture into tiles when it exceeds the GPU's largest texture, and their drawing.

#include <cstdint>
#include <string_view>

#include <imgui.h>

#include "codec/pixel_image.h"
#include "toolkit/gpu_texture.h"
#include "toolkit/texture_store.h"

// Uploads `image` as one texture named `name`, or as a grid of overlapping tiles named
// "{name}_{row}_{column}" when a side exceeds the store's largest texture size.
TiledTexture upload_tiled_texture(TextureStore& store, std::string_view name, const PixelImage& image);

// The same tiles for a `width` x `height` picture whose pixels come later, a band of rows at a
// time: until update_tiled_rows has given them, they are undefined and must not be drawn.
TiledTexture create_tiled_texture(TextureStore& store, std::string_view name, std::uint32_t width, std::uint32_t height);

// Rows [first, first + count) of the picture `texture` was made for, whose pixels start at
// `rgba` (rows back to back, 4 bytes a pixel), uploaded into the tiles they lie on (only those).
void update_tiled_rows(const TiledTexture& texture, const std::uint8_t* rgba, std::uint32_t first, std::uint32_t count);

// How draw_tiled_texture shows a picture beyond where and how large.
struct TileDrawing {
    // Clockwise degrees, a multiple of 90: the picture is drawn turned as quarter_turn would
    // turn its pixels, through the texture coordinates alone.
    std::uint16_t rotation = 0;
    bool nearest = false;  // each texel as a crisp square rather than filtered (enlarged pictures)
};

// Draws `texture` with the top-left corner of the (turned) picture at `origin` (ImGui pixels),
// each picture pixel `scale` ImGui pixels wide, with premultiplied blending. Tiles outside the
// clip rectangle are skipped.
void draw_tiled_texture(TextureStore& store, ImDrawList& painter, const TiledTexture& texture, ImVec2 origin, float scale,
                        TileDrawing how = {});

#include "viewer/tiled_texture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/imgui_texture.h"

namespace {

// Where the tiles along one side of `extent` pixels start. Tiles overlap by one pixel on each
// inner edge, so a tile of side `max` advances by max - 2.
std::vector<std::uint32_t> tile_starts(std::uint32_t extent, std::uint32_t max) {
    if (extent <= max) return {0};
    std::vector<std::uint32_t> starts;
    for (std::uint32_t start = 0;; start += max - 2) {
        starts.push_back(start);
        if (start + max >= extent) break;
    }
    return starts;
}

}  // namespace

TiledTexture upload_tiled_texture(TextureStore& store, std::string_view name, const PixelImage& image) {
    TiledTexture tiled;
    tiled.width = image.width;
    tiled.height = image.height;
    if (image.width == 0 || image.height == 0) return tiled;
    const std::uint32_t max = static_cast<std::uint32_t>(std::max(store.max_texture_size(), 64));
    const std::size_t stride = std::size_t{image.width} * 4;
    const auto xs = tile_starts(image.width, max), ys = tile_starts(image.height, max);
    const bool single = xs.size() == 1 && ys.size() == 1;
    for (std::size_t j = 0; j < ys.size(); ++j) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            TextureTile tile;
            tile.x = xs[i];
            tile.y = ys[j];
            const std::uint32_t w = std::min(max, image.width - tile.x), h = std::min(max, image.height - tile.y);
            tile.draw_x0 = i == 0 ? 0 : tile.x + 1;
            tile.draw_y0 = j == 0 ? 0 : tile.y + 1;
            tile.draw_x1 = i + 1 == xs.size() ? image.width : xs[i + 1] + 1;
            tile.draw_y1 = j + 1 == ys.size() ? image.height : ys[j + 1] + 1;
            const TexturePixels pixels{w, h, image.pixels.data() + tile.y * stride + std::size_t{tile.x} * 4, stride};
            const std::string tile_name =
                single ? std::string(name) : std::string(name) + "_" + std::to_string(j) + "_" + std::to_string(i);
            tile.texture = GpuTexture::upload(store, tile_name, pixels);
            tiled.tiles.push_back(std::move(tile));
        }
    }
    return tiled;
}

void draw_tiled_texture(TextureStore& store, ImDrawList& painter, const TiledTexture& texture, ImVec2 origin, float scale) {
    const ImVec2 clip_min = painter.GetClipRectMin(), clip_max = painter.GetClipRectMax();
    store.begin_premultiplied(painter);
    for (const TextureTile& tile : texture.tiles) {
        const ImVec2 a(origin.x + scale * static_cast<float>(tile.draw_x0), origin.y + scale * static_cast<float>(tile.draw_y0));
        const ImVec2 b(origin.x + scale * static_cast<float>(tile.draw_x1), origin.y + scale * static_cast<float>(tile.draw_y1));
        if (b.x < clip_min.x || b.y < clip_min.y || a.x > clip_max.x || a.y > clip_max.y) continue;
        const float w = static_cast<float>(tile.texture.width()), h = static_cast<float>(tile.texture.height());
        const ImVec2 uv0(static_cast<float>(tile.draw_x0 - tile.x) / w, static_cast<float>(tile.draw_y0 - tile.y) / h);
        const ImVec2 uv1(static_cast<float>(tile.draw_x1 - tile.x) / w, static_cast<float>(tile.draw_y1 - tile.y) / h);
        painter.AddImage(imgui_texture_id(tile.texture.id()), a, b, uv0, uv1, IM_COL32_WHITE);
    }
    store.end_premultiplied(painter);
}

/*
 * Splits a picture into a grid of GPU textures no larger than the store allows and draws the grid
 * as one seamless picture. Both creation functions go through make_tiles, which gives each tile
 * two things: the pixels it holds and the smaller draw rectangle it shows. Uploading rows works
 * from the held pixels, drawing from the draw rectangles, so shared pixels are stored twice but
 * shown once. A picture created without pixels needs update_tiled_rows to cover all its rows
 * before it is drawn.
 */
#include "viewer/tiled_texture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codec/quarter_turn.h"
#include "toolkit/imgui_texture.h"

namespace {

// Where the tiles along one side of `extent` pixels start. Tiles overlap by one pixel on each
// inner edge, so a tile of side `max` advances by max - 2.
std::vector<std::uint32_t> tile_starts(std::uint32_t extent, std::uint32_t max) {
    if (extent <= max) return {0};
    std::vector<std::uint32_t> starts;
    // With extent 100 and max 64 the starts are 0 and 62: the first tile holds pixels 0 to 63, the
    // second 62 to 99. The step needs max above 2, or the loop would not advance.
    for (std::uint32_t start = 0;; start += max - 2) {
        starts.push_back(start);
        if (start + max >= extent) break;
    }
    return starts;
}

// The tiles of a `width` x `height` picture whose pixels start at `rgba`, rows back to back;
// with `rgba` null their pixels come later (update_tiled_rows).
TiledTexture make_tiles(TextureStore& store, std::string_view name, std::uint32_t width, std::uint32_t height,
                        const std::uint8_t* rgba) {
    TiledTexture tiled;
    tiled.width = width;
    tiled.height = height;
    // An empty picture keeps its size but gets no tiles, so updating or drawing it loops over
    // nothing.
    if (width == 0 || height == 0) return tiled;
    // The floor of 64 keeps the step of max - 2 in tile_starts positive.
    const std::uint32_t max = static_cast<std::uint32_t>(std::max(store.max_texture_size(), 64));
    const std::size_t stride = std::size_t{width} * 4;
    const auto xs = tile_starts(width, max), ys = tile_starts(height, max);
    const bool single = xs.size() == 1 && ys.size() == 1;
    for (std::size_t j = 0; j < ys.size(); ++j) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            TextureTile tile;
            tile.x = xs[i];
            tile.y = ys[j];
            const std::uint32_t w = std::min(max, width - tile.x), h = std::min(max, height - tile.y);
            // Neighbours meet in the middle of their two shared pixels. With starts 0 and 62 the
            // first tile draws up to 63 and the second from 63, so each still holds a texel beyond
            // the seam for filtering to blend with.
            tile.draw_x0 = i == 0 ? 0 : tile.x + 1;
            tile.draw_y0 = j == 0 ? 0 : tile.y + 1;
            tile.draw_x1 = i + 1 == xs.size() ? width : xs[i + 1] + 1;
            tile.draw_y1 = j + 1 == ys.size() ? height : ys[j + 1] + 1;
            // The stride stays that of the whole picture, so each row of the tile is found one
            // full picture row further on.
            const std::uint8_t* first = rgba == nullptr ? nullptr : rgba + tile.y * stride + std::size_t{tile.x} * 4;
            const TexturePixels pixels{w, h, first, stride};
            const std::string tile_name =
                single ? std::string(name) : std::string(name) + "_" + std::to_string(j) + "_" + std::to_string(i);
            tile.texture = GpuTexture::upload(store, tile_name, pixels);
            tiled.tiles.push_back(std::move(tile));
        }
    }
    return tiled;
}

}  // namespace

TiledTexture upload_tiled_texture(TextureStore& store, std::string_view name, const PixelImage& image) {
    // The pixels must be rows of width * 4 bytes without padding, as make_tiles computes its
    // stride from the width.
    return make_tiles(store, name, image.width, image.height, image.pixels.data());
}

TiledTexture create_tiled_texture(TextureStore& store, std::string_view name, std::uint32_t width, std::uint32_t height) {
    return make_tiles(store, name, width, height, nullptr);
}

void update_tiled_rows(const TiledTexture& texture, const std::uint8_t* rgba, std::uint32_t first, std::uint32_t count) {
    const std::size_t stride = std::size_t{texture.width} * 4;
    const std::uint32_t end = first + count;
    for (const TextureTile& tile : texture.tiles) {
        // Rows on a tile's overlapping edge go to both tiles that hold them.
        const std::uint32_t top = std::max(first, tile.y), bottom = std::min(end, tile.y + tile.texture.height());
        if (top >= bottom) continue;
        // The offset counts from the picture's row 0, so `rgba` points at the whole picture even
        // when the band starts lower; only the destination row is relative to the tile.
        const TexturePixels pixels{tile.texture.width(), bottom - top,
                                   rgba + top * stride + std::size_t{tile.x} * 4, stride};
        tile.texture.update(0, top - tile.y, pixels);
    }
}

void draw_tiled_texture(TextureStore& store, ImDrawList& painter, const TiledTexture& texture, ImVec2 origin, float scale,
                        TileDrawing how) {
    const ImVec2 clip_min = painter.GetClipRectMin(), clip_max = painter.GetClipRectMax();
    const float width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
    const auto place = [&](std::uint32_t x, std::uint32_t y) {
        // Turning about the whole picture's size, not the tile's, keeps the tiles adjoining after
        // a turn.
        const TurnedPoint p = turn_point(static_cast<float>(x), static_cast<float>(y), width, height, how.rotation);
        return ImVec2(origin.x + scale * p.x, origin.y + scale * p.y);
    };
    store.begin_premultiplied(painter);
    for (const TextureTile& tile : texture.tiles) {
        // The tile's part of the picture, corner by corner clockwise from its top left as it lies
        // in the texture; turned, the corners go elsewhere on screen and take their texture
        // coordinates with them.
        const ImVec2 corners[4] = {place(tile.draw_x0, tile.draw_y0), place(tile.draw_x1, tile.draw_y0),
                                   place(tile.draw_x1, tile.draw_y1), place(tile.draw_x0, tile.draw_y1)};
        // Quarter turns keep the rectangle upright, so two opposite corners bound it, but either
        // may be the smaller one.
        const ImVec2 a(std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y));
        const ImVec2 b(std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y));
        if (b.x < clip_min.x || b.y < clip_min.y || a.x > clip_max.x || a.y > clip_max.y) continue;
        const float w = static_cast<float>(tile.texture.width()), h = static_cast<float>(tile.texture.height());
        // Texture coordinates are fractions of the tile's own size: a tile at 62 that is 38 wide
        // and drawn from 63 to 100 runs from 1/38 to 1.
        const ImVec2 uv0(static_cast<float>(tile.draw_x0 - tile.x) / w, static_cast<float>(tile.draw_y0 - tile.y) / h);
        const ImVec2 uv1(static_cast<float>(tile.draw_x1 - tile.x) / w, static_cast<float>(tile.draw_y1 - tile.y) / h);
        const TextureId id = tile.texture.id();
        // Tiles outside the clip rectangle have been skipped by now, so each begin_nearest meets
        // its end_nearest.
        if (how.nearest) store.begin_nearest(painter, id);
        painter.AddImageQuad(imgui_texture_id(id), corners[0], corners[1], corners[2], corners[3], uv0, ImVec2(uv1.x, uv0.y), uv1,
                             ImVec2(uv0.x, uv1.y), IM_COL32_WHITE);
        if (how.nearest) store.end_nearest(painter, id);
    }
    store.end_premultiplied(painter);
}

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/texture_store.h"

// Owning handle to one texture in a TextureStore; the texture is released with the handle.
// Move-only. The store must outlive every handle (the shell keeps it for the program's life).
class GpuTexture {
public:
    GpuTexture() = default;
    static GpuTexture upload(TextureStore& store, std::string_view name, const TexturePixels& pixels);
    // New pixels for the part from (x, y) on (TextureStore::update).
    void update(std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) const;

    GpuTexture(GpuTexture&& other) noexcept;
    GpuTexture& operator=(GpuTexture&& other) noexcept;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture();

    bool valid() const { return store_ != nullptr; }
    TextureId id() const { return id_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    void release();

    TextureStore* store_ = nullptr;
    TextureId id_ = TextureId::None;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// One texture of a picture split to fit the GPU's largest texture size. Neighbouring tiles
// overlap by a pixel on each side so linear filtering has the true neighbours at every seam;
// each tile draws only its own part [draw_x0, draw_x1) x [draw_y0, draw_y1) of the picture.
struct TextureTile {
    GpuTexture texture;
    std::uint32_t x = 0;  // the texture's first pixel within the picture
    std::uint32_t y = 0;
    std::uint32_t draw_x0 = 0, draw_y0 = 0, draw_x1 = 0, draw_y1 = 0;
};

// A picture on the GPU: one tile when it fits in one texture, else a grid of them, row by row.
struct TiledTexture {
    std::vector<TextureTile> tiles;
    std::uint32_t width = 0;  // pixels of the whole picture
    std::uint32_t height = 0;
    bool valid() const { return !tiles.empty(); }
};

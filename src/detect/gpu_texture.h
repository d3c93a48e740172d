#pragma once

#include <cstdint>
#include <string_view>

#include "detect/pixel_image.h"
#include "toolkit/texture_store.h"

// Owning handle to one texture in a TextureStore; the texture is released with the handle.
// Move-only. The store must outlive every handle (the shell keeps it for the program's life).
class GpuTexture {
public:
    GpuTexture() = default;
    static GpuTexture upload(TextureStore& store, std::string_view name, const PixelImage& image,
                             TextureFilter filter = TextureFilter::Linear);
    static GpuTexture upload(TextureStore& store, std::string_view name, const TexturePixels& pixels,
                             TextureFilter filter = TextureFilter::Linear);

    GpuTexture(GpuTexture&& other) noexcept;
    GpuTexture& operator=(GpuTexture&& other) noexcept;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture();

    bool valid() const { return store_ != nullptr; }
    ImTextureID id() const { return id_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    void release();

    TextureStore* store_ = nullptr;
    ImTextureID id_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

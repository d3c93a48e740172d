/*
 * Ties a texture in a store to the lifetime of one handle: uploading creates it and remembers the
 * store, moving hands both on, and destruction gives it back. A non-null store_ marks the handle
 * that owns.
 */
#include "detect/gpu_texture.h"

#include <utility>

GpuTexture GpuTexture::upload(TextureStore& store, std::string_view name, const PixelImage& image,
                              TextureFilter filter) {
    // Four bytes per pixel without padding: a width of 100 gives rows of 400 bytes.
    const TexturePixels pixels{image.width, image.height, image.pixels.data(), std::size_t{image.width} * 4};
    return upload(store, name, pixels, filter);
}

GpuTexture GpuTexture::upload(TextureStore& store, std::string_view name, const TexturePixels& pixels,
                              TextureFilter filter) {
    GpuTexture texture;
    texture.id_ = store.upload(name, pixels, filter);
    // Set only once the upload has returned, so if it throws, the handle's destructor releases
    // nothing.
    texture.store_ = &store;
    texture.width_ = pixels.width;
    texture.height_ = pixels.height;
    return texture;
}

GpuTexture::GpuTexture(GpuTexture&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      id_(std::exchange(other.id_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

GpuTexture& GpuTexture::operator=(GpuTexture&& other) noexcept {
    // Without this test a self-move would release the texture it is meant to keep.
    if (this != &other) {
        release();
        store_ = std::exchange(other.store_, nullptr);
        id_ = std::exchange(other.id_, nullptr);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

GpuTexture::~GpuTexture() { release(); }

void GpuTexture::release() {
    if (store_ != nullptr) store_->release(id_);
    store_ = nullptr;
    id_ = nullptr;
}

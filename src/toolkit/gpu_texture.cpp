/*
 * Ties a texture's life to one handle: a non-null store pointer marks ownership, so a move nulls
 * it in the source and releasing an empty handle does nothing.
 */
#include "toolkit/gpu_texture.h"

#include <utility>

GpuTexture GpuTexture::upload(TextureStore& store, std::string_view name, const TexturePixels& pixels) {
    GpuTexture texture;
    texture.id_ = store.upload(name, pixels);
    texture.store_ = &store;
    texture.width_ = pixels.width;
    texture.height_ = pixels.height;
    return texture;
}

void GpuTexture::update(std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) const {
    if (store_ != nullptr) store_->update(id_, x, y, pixels);
}

// The source keeps its width and height; only valid() tells that it is empty.
GpuTexture::GpuTexture(GpuTexture&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      id_(std::exchange(other.id_, TextureId::None)),
      width_(other.width_),
      height_(other.height_) {}

GpuTexture& GpuTexture::operator=(GpuTexture&& other) noexcept {
    if (this != &other) {
        // Must come before the id is overwritten, or the texture held so far could no longer be
        // released.
        release();
        store_ = std::exchange(other.store_, nullptr);
        id_ = std::exchange(other.id_, TextureId::None);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

GpuTexture::~GpuTexture() { release(); }

void GpuTexture::release() {
    if (store_ != nullptr) store_->release(id_);
    store_ = nullptr;
    id_ = TextureId::None;
}

#pragma once

#include "toolkit/texture_store.h"

// Textures in the window's OpenGL context. Use only on the GUI thread with that context current.
class GlTextureStore final : public TextureStore {
public:
    GlTextureStore();
    TextureId upload(std::string_view name, const TexturePixels& pixels) override;
    void update(TextureId id, std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) override;
    void release(TextureId id) override;
    int max_texture_size() const override { return max_size_; }
    void begin_premultiplied(ImDrawList& painter) override;
    void end_premultiplied(ImDrawList& painter) override;
    void begin_nearest(ImDrawList& painter, TextureId texture) override;
    void end_nearest(ImDrawList& painter, TextureId texture) override;

private:
    int max_size_ = 0;
};

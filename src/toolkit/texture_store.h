#pragma once
// The GPU texture store behind the views. The GLFW shell implements it with OpenGL; tests
// use a recording implementation. Pixels are 8-bit RGBA with premultiplied alpha.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ImDrawList;

// A texture as its store names it (an OpenGL texture name, a recorded number); 0 is none. The
// ImGui backend draws it as the ImTextureID of the same value (see imgui_texture_id).
enum class TextureId : std::uintptr_t { None = 0 };

struct TexturePixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* rgba = nullptr;  // first pixel of the first row
    std::size_t row_stride = 0;          // bytes from one row to the next
};

class TextureStore {
public:
    virtual ~TextureStore() = default;

    // Uploads a picture and returns its id. `name` is for debugging and tests only. Textures
    // filter linearly (but see begin_nearest), clamp at their edges and have no mipmaps. With
    // `rgba` null the texture is made at its size with pixels undefined until update() gives them.
    virtual TextureId upload(std::string_view name, const TexturePixels& pixels) = 0;
    // Replaces the pixels of texture `id` from column `x`, row `y` on with `pixels`, which must
    // lie inside it: a picture that arrives in bands goes up a band at a time.
    virtual void update(TextureId id, std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) = 0;
    virtual void release(TextureId id) = 0;

    // Largest width or height one texture may have.
    virtual int max_texture_size() const = 0;

    // Our textures hold premultiplied alpha, ImGui's own drawing does not: images are drawn
    // between these two calls, which switch the renderer's blending and back.
    virtual void begin_premultiplied(ImDrawList& painter) { (void)painter; }
    virtual void end_premultiplied(ImDrawList& painter) { (void)painter; }

    // Draws of `texture` between these two calls take the nearest texel instead of filtering
    // linearly: an enlarged picture shows its pixels as crisp squares.
    virtual void begin_nearest(ImDrawList& /*painter*/, TextureId /*texture*/) {}
    virtual void end_nearest(ImDrawList& /*painter*/, TextureId /*texture*/) {}
};

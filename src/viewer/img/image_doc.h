#pragma once
// An open picture: the decoded pixels, what is on the GPU, and the view state the image
// view changes.

#include <cstdint>
#include <filesystem>

#include "codec/pixel_image.h"
#include "toolkit/gpu_texture.h"

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct ImageDoc {
    TiledTexture texture;  // `image` on the GPU, unturned: the view turns it as it draws
    PixelImage image;      // as decoded, premultiplied, unturned
    std::filesystem::path path;
    float display_width = 0.0f;  // pixels, after rotation
    float display_height = 0.0f;
    Vec2 pan;                    // image centre relative to the view centre, logical pixels
    std::uint64_t file_size = 0;
    float zoom = -1.0f;          // -1: fit to the view when first displayed
    std::uint16_t rotation = 0;  // clockwise degrees: 0, 90, 180, 270
};

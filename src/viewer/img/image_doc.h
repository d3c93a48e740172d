#pragma once
// An open picture: the decoded pixels, what is on the GPU, and the view state the image
// view changes.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "codec/pixel_image.h"
#include "toolkit/gpu_texture.h"

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// The decode of a picture shown before it is whole (viewer/img/image_growth.h).
struct ImageGrowth;
struct ImageGrowthEnd {
    void operator()(ImageGrowth* growth) const noexcept;  // stops its worker and waits for it
};

struct ImageDoc {
    TiledTexture texture;  // `image` on the GPU, unturned: the view turns it as it draws
    // As decoded, premultiplied, unturned. While the picture still grows: its preview's
    // pixels, or none yet when its rows come straight to `texture`.
    PixelImage image;
    std::filesystem::path path;
    float display_width = 0.0f;  // pixels, after rotation
    float display_height = 0.0f;
    Vec2 pan;                    // image centre relative to the view centre, logical pixels
    std::uint64_t file_size = 0;
    float zoom = -1.0f;          // -1: fit to the view when first displayed
    std::uint16_t rotation = 0;  // clockwise degrees: 0, 90, 180, 270

    // Set while a big picture goes on decoding after it is first shown; `texture` then has the
    // whole picture's size and display_width/height are the whole picture's, but only its
    // first `rows_shown` rows hold pixels yet.
    std::unique_ptr<ImageGrowth, ImageGrowthEnd> growth;
    std::uint32_t rows_shown = 0;
    // While a big JPEG's full decode runs: its quick reduced decode (`image`), drawn stretched
    // to the display size beneath the rows shown so far. Empty otherwise.
    TiledTexture preview;
};

#pragma once
// Pictures large enough that their compression takes many slices, made by our own encoder, and
// the copy the one-shot encoders make of them: what a sliced compression must equal.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "codec/image_decoders.h"
#include "codec/jpeg_encoder.h"
#include "codec/premultiply.h"
#include "codec/quarter_turn.h"
#include "viewer/img/image_compression.h"

namespace big_picture {

// Smooth waves with a little grain: a photo-like picture whose quality-100 JPEG a quality-75
// copy always beats.
inline std::vector<std::uint8_t> waves_rgb(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
    std::uint32_t grain = 7;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x) * 3;
            grain = grain * 1664525u + 1013904223u;
            const double noise = static_cast<double>(grain >> 28);
            p[0] = static_cast<std::uint8_t>(120 + 100 * std::sin(x * 0.013) + noise);
            p[1] = static_cast<std::uint8_t>(120 + 100 * std::cos(y * 0.021) + noise);
            p[2] = static_cast<std::uint8_t>(120 + 100 * std::sin((x + y) * 0.007) + noise);
        }
    return rgb;
}

// A quality-100 JPEG of `width` x `height` at `path`.
inline void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> rgb = waves_rgb(width, height);
    const auto jpeg = encode_jpeg_rgb(rgb.data(), width, height, 100);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.value().data()), static_cast<std::streamsize>(jpeg.value().size()));
}

// What the compression of the JPEG at `path`, turned by `rotation`, writes, made in one go.
inline std::vector<std::uint8_t> one_shot_jpeg(const std::filesystem::path& path, std::uint16_t rotation) {
    auto decoded = decode_image_file(path, ImageFormat::Jpeg);
    EXPECT_TRUE(decoded.ok());
    if (!decoded) return {};
    const PixelImage turned = quarter_turn(std::move(decoded.value()), rotation);
    const std::vector<std::uint8_t> rgb = straight_rgb(turned);
    auto encoded = encode_jpeg_rgb(rgb.data(), turned.width, turned.height, IMAGE_JPEG_QUALITY);
    EXPECT_TRUE(encoded.ok());
    return encoded ? encoded.value() : std::vector<std::uint8_t>{};
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace big_picture

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "detect/document.h"
#include "detect/pixel_image.h"
#include "toolkit/frame.h"

// Wheel zoom: each point of vertical scroll changes the zoom by this fraction. ImGui reports
// the wheel in notches; one notch counts as WHEEL_POINTS_PER_NOTCH points, so a notch zooms
// by 1 + 0.004 * 50 = 1.2 (20 %).
inline constexpr float WHEEL_ZOOM_PER_POINT = 0.004f;
inline constexpr float WHEEL_POINTS_PER_NOTCH = 50.0f;
inline constexpr float WHEEL_ZOOM_MIN = 0.01f;
inline constexpr float WHEEL_ZOOM_MAX = 64.0f;

void show_image_view(Frame& frame, ImageDoc& document, bool show_status_line);

// A quarter-turned copy: 90 clockwise, 180, 270 clockwise (90 counter-clockwise); any other
// value (after mod 360) gives an unchanged copy. Whole 4-byte pixels are moved, nothing blended.
PixelImage rotate_image(const PixelImage& source, std::uint16_t degrees);

// The same turn on raw 4-byte pixels; the compression tool uses it on straight RGBA.
std::vector<std::uint8_t> rotate_pixels(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                        std::uint16_t degrees, std::uint32_t& out_width, std::uint32_t& out_height);

// Uploads `image` as one texture, or as a grid of tiles when a side exceeds the store's
// largest texture size. Linear filtering, clamped edges, no mipmaps.
TiledTexture upload_texture(TextureStore& store, std::string_view name, const PixelImage& image);

// min(area / picture) per axis; a NaN quotient (0 / 0) gives way to the other.
float fit_zoom(float area_width, float area_height, float picture_width, float picture_height);

// "{w}×{h}  {zoom}%{  rotation°}  {size}".
std::string image_status_text(const ImageDoc& document);

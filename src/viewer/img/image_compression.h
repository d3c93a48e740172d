#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/result.h"
#include "detect/document.h"
#include "viewer/tool_outcome.h"

inline constexpr int IMAGE_JPEG_QUALITY = 75;

// Re-encodes the open JPEG or PNG file (read again from disk, turned by the view's rotation)
// into "{stem}_compressed.jpg" / ".png" beside it, kept only when smaller than the source.
ToolOutcome compress_image(const ImageDoc& document);
ToolOutcome compress_image(const std::filesystem::path& path, std::uint64_t file_size, std::uint16_t rotation);

// PNG of 8-bit RGB (colour type 2) or RGBA (type 6): deflate level 9, every filter open to the
// encoder's adaptive choice, no interlace, no ancillary chunks.
Status write_png_file(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, bool alpha);

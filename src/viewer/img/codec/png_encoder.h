#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.h"

// PNG of 8-bit RGB (colour type 2) or RGBA (type 6): deflate level 9, every filter open to the
// encoder's adaptive choice, no interlace, no ancillary chunks.
Status write_png_file(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, bool alpha);

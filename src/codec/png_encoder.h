#pragma once

#include <cstdint>

#include "core/result.h"
#include "platform/new_file.h"

// PNG of 8-bit RGB (colour type 2) or RGBA (type 6): deflate level 9, every filter open to the
// encoder's adaptive choice, no interlace, no ancillary chunks. A failed write fails with its
// OS error text.
Status write_png_file(platform::NewFile& file, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      bool alpha);

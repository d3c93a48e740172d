#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

// compress_image on PATH as if the view showed it turned by ROTATION degrees; one JSON line.
int run_compress(const std::filesystem::path& path, std::uint16_t rotation);

}  // namespace bench

#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/result.h"
#include "viewer/img/image_doc.h"
#include "viewer/tool_outcome.h"

inline constexpr int IMAGE_JPEG_QUALITY = 75;

// Re-encodes the open JPEG or PNG file (read again from disk, turned by the view's rotation)
// into "{stem}_compressed.jpg" / ".png" beside it, kept only when smaller than the source as
// it is on disk now (the size recorded at load may be stale).
ToolOutcome compress_image(const ImageDoc& document);
ToolOutcome compress_image(const std::filesystem::path& path, std::uint16_t rotation);

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "viewer/img/image_doc.h"
#include "viewer/tool_outcome.h"
#include "viewer/tool_work.h"

inline constexpr int IMAGE_JPEG_QUALITY = 75;

// Pixels handed to the encoder in one slice, in whole rows (at least one, at most
// IMAGE_ENCODE_BAND_ROWS): a slice takes a few milliseconds however wide the picture, even
// through deflate at level 9.
inline constexpr std::uint32_t IMAGE_ENCODE_BAND_PIXELS = 32 * 1024;
inline constexpr std::uint32_t IMAGE_ENCODE_BAND_ROWS = 16;
std::uint32_t image_encode_band_rows(std::uint32_t width);

// Ctrl+S on a picture: re-encodes the open JPEG or PNG file (read again from disk, turned by
// the view's rotation) into "{stem}_compressed.jpg" / ".png" beside it, kept only when smaller
// than the source as it is on disk now (the size recorded at load may be stale).
//
// The work decodes the file on a worker thread (the decoders read a whole picture in one
// call; a cancel stops them at their next read), then encodes it on the GUI thread a band of
// image_encode_band_rows rows at a time, turning each band as it goes. The bytes are those of
// the one-shot encoders. Progress: the decode is the first half, the encode the second.
std::unique_ptr<ToolWork> start_image_compression(const ImageDoc& document);
std::unique_ptr<ToolWork> start_image_compression(const std::filesystem::path& path, std::uint16_t rotation);

// The same work run to its end.
ToolOutcome compress_image(const ImageDoc& document);
ToolOutcome compress_image(const std::filesystem::path& path, std::uint16_t rotation);

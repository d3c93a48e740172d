#pragma once
// One decoder per format, each reading a whole still picture (the first frame of an
// animation) from a ByteSource into straight 8-bit RGBA. Errors are plain English texts shown
// to the user unchanged. The size limit is checked from the header before pixels exist.

#include <filesystem>
#include <optional>
#include <string_view>

#include "viewer/img/codec/byte_source.h"
#include "viewer/img/codec/rgba_image.h"

enum class ImageFormat { Jpeg, Png, Gif, Webp, Tiff, Bmp, Ico };

// By file-name extension (already lower-cased), never by content.
std::optional<ImageFormat> image_format_for_extension(std::string_view extension);

Result<RgbaImage> decode_jpeg(ByteSource& source);
Result<RgbaImage> decode_png(ByteSource& source);
Result<RgbaImage> decode_gif(ByteSource& source);
Result<RgbaImage> decode_webp(ByteSource& source);
Result<RgbaImage> decode_tiff(ByteSource& source);
Result<RgbaImage> decode_bmp(ByteSource& source);
Result<RgbaImage> decode_ico(ByteSource& source);

Result<RgbaImage> decode_image(ByteSource& source, ImageFormat format);

// Chooses the codec by the path's extension, opens the file and decodes it.
Result<RgbaImage> decode_image_file(const std::filesystem::path& path);

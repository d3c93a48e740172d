#pragma once
// One decoder per format, each reading a whole still picture (the first frame of an
// animation) from a ByteSource into straight 8-bit RGBA. Errors are plain English texts shown
// to the user unchanged. The size limit is checked from the header before pixels exist.

#include <filesystem>
#include <optional>
#include <string_view>

#include "codec/byte_source.h"
#include "codec/pixel_image.h"

enum class ImageFormat { Jpeg, Png, Gif, Webp, Tiff, Bmp, Ico };

// By file-name extension (already lower-cased).
std::optional<ImageFormat> image_format_for_extension(std::string_view extension);

// Bytes a file must start with to be read by its format's signature.
inline constexpr std::size_t IMAGE_SIGNATURE_BYTES = 18;

// By the format's own signature in the file's first bytes; none when they match no format.
std::optional<ImageFormat> image_format_for_signature(const std::uint8_t* head, std::size_t count);

// `scale`: 1, or 2, 4 or 8 for the picture reduced to 1 / scale of each side (codec/jpeg_decoder.h).
Result<PixelImage> decode_jpeg(ByteSource& source, unsigned scale = 1);
Result<PixelImage> decode_png(ByteSource& source);
Result<PixelImage> decode_gif(ByteSource& source);
Result<PixelImage> decode_webp(ByteSource& source);
Result<PixelImage> decode_tiff(ByteSource& source);
Result<PixelImage> decode_bmp(ByteSource& source);
Result<PixelImage> decode_ico(ByteSource& source);

Result<PixelImage> decode_image(ByteSource& source, ImageFormat format);

// The codec for the file `source` reads (from its start, where it is left again): the one its
// signature names, or, when the first bytes name none, the one of the extension of `path`: a
// JPEG named photo.dat or photo.png is read as JPEG. A failure says why neither names one.
Result<ImageFormat> image_file_format(ByteSource& source, const std::filesystem::path& path);

// Opens the file and decodes it with the codec image_file_format chooses.
// `pass` follows the bytes read; once it is cancelled the decode fails at its next read.
Result<PixelImage> decode_image_file(const std::filesystem::path& path, const WorkPass& pass = {});

// Opens the file and decodes it with the given codec, whatever it holds.
Result<PixelImage> decode_image_file(const std::filesystem::path& path, ImageFormat format, const WorkPass& pass = {});

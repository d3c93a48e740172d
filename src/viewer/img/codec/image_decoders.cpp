/*
 * Turns a file name into a decoder call: the extension picks a format, the format picks the
 * decoder, and the decoder reads from an opened source. Each failure on the way comes back as a
 * Result with its message.
 */
#include "viewer/img/codec/image_decoders.h"

#include "platform/file_extension.h"
#include "platform/platform.h"

// The comparison is exact, so "JPG" in capitals gives no format.
std::optional<ImageFormat> image_format_for_extension(std::string_view extension) {
    if (extension == "jpg" || extension == "jpeg" || extension == "jfif") return ImageFormat::Jpeg;
    if (extension == "png" || extension == "apng") return ImageFormat::Png;
    if (extension == "gif") return ImageFormat::Gif;
    if (extension == "webp") return ImageFormat::Webp;
    if (extension == "tif" || extension == "tiff") return ImageFormat::Tiff;
    if (extension == "bmp") return ImageFormat::Bmp;
    if (extension == "ico") return ImageFormat::Ico;
    return std::nullopt;
}

Result<RgbaImage> decode_image(ByteSource& source, ImageFormat format) {
    switch (format) {
        case ImageFormat::Jpeg: return decode_jpeg(source);
        case ImageFormat::Png: return decode_png(source);
        case ImageFormat::Gif: return decode_gif(source);
        case ImageFormat::Webp: return decode_webp(source);
        case ImageFormat::Tiff: return decode_tiff(source);
        case ImageFormat::Bmp: return decode_bmp(source);
        case ImageFormat::Ico: return decode_ico(source);
    }
    // Reached only when `format` holds a value outside the enumerators.
    return Result<RgbaImage>::failure("Unknown image format");
}

Result<RgbaImage> decode_image_file(const std::filesystem::path& path) {
    const auto extension = file_extension(path);
    if (!extension || extension->empty())
        return Result<RgbaImage>::failure("Unsupported image format: the file name has no extension");
    // The format is settled before the file is opened, so a name ending in ".txt" fails with that
    // extension in the message, whether or not the file exists.
    const auto format = image_format_for_extension(*extension);
    if (!format) return Result<RgbaImage>::failure("Unsupported image format: ." + *extension);

    auto source = FileSource::open(path);
    if (!source) return Result<RgbaImage>::failure(source.error());
    // `source` stays alive in this scope until the decoder has returned its result.
    return decode_image(*source.value(), *format);
}

/*
 * Picks a decoder for a picture and runs it. The choice comes from the first bytes of the content,
 * and only when those match no signature from the extension of the path. Opening a file by path
 * wraps it in a source tied to the caller's pass, and both the signature check and the decoder
 * read through that same source, so it has to be rewound between the two. Failures travel back as
 * results carrying a text, from opening, choosing or decoding alike.
 */
#include "codec/image_decoders.h"

#include <cstring>

#include "platform/file_extension.h"
#include "platform/platform.h"

namespace {

struct ExtensionFormat {
    std::string_view extension;
    ImageFormat format;
};

// The one table of image extensions: file-kind detection asks it too.
constexpr ExtensionFormat IMAGE_EXTENSIONS[] = {
    {"jpg", ImageFormat::Jpeg}, {"jpeg", ImageFormat::Jpeg}, {"jfif", ImageFormat::Jpeg}, {"png", ImageFormat::Png},
    {"apng", ImageFormat::Png}, {"gif", ImageFormat::Gif},   {"webp", ImageFormat::Webp}, {"tif", ImageFormat::Tiff},
    {"tiff", ImageFormat::Tiff}, {"bmp", ImageFormat::Bmp},  {"ico", ImageFormat::Ico},
};

}  // namespace

// Compares exactly, so the caller passes the extension without its dot and in lower case: "jpg" is
// found, ".jpg" and "JPG" are not.
std::optional<ImageFormat> image_format_for_extension(std::string_view extension) {
    for (const ExtensionFormat& entry : IMAGE_EXTENSIONS)
        if (entry.extension == extension) return entry.format;
    return std::nullopt;
}

std::optional<ImageFormat> image_format_for_signature(const std::uint8_t* head, std::size_t count) {
    // The length is tested before the bytes are compared, so a short head just fails to match:
    // "WEBP" at 8 needs a count of at least 12. A signature containing a zero byte must be passed
    // with its length, since a plain literal would be cut at the first zero.
    const auto starts_with = [&](std::string_view magic, std::size_t at = 0) {
        return count >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
    };
    if (starts_with("\x89PNG\r\n\x1A\n")) return ImageFormat::Png;
    if (starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
    if (starts_with("GIF87a") || starts_with("GIF89a")) return ImageFormat::Gif;
    // Bytes 4 to 7 hold the RIFF size and are skipped. RIFF also holds other kinds of data, such
    // as WAV sound, so the tag at 8 has to match too.
    if (starts_with("RIFF") && starts_with("WEBP", 8)) return ImageFormat::Webp;
    // Classic TIFF (42) and BigTIFF (43), either byte order.
    if (starts_with(std::string_view("II*\0", 4)) || starts_with(std::string_view("MM\0*", 4)) ||
        starts_with(std::string_view("II+\0", 4)) || starts_with(std::string_view("MM\0+", 4)))
        return ImageFormat::Tiff;
    // "BM" alone starts plenty of text; the DIB header that follows has one of a few sizes.
    if (starts_with("BM") && count >= 18) {
        // The size field fills bytes 14 to 17, hence the count of 18 above. Four spaces of text
        // there would read as 0x20202020, far above the largest known size, 124.
        const std::uint32_t dib_size = le32(head + 14);
        for (const std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (dib_size == known) return ImageFormat::Bmp;
    }
    // Reserved 0, type 1 (icon), then at least one entry.
    if (starts_with(std::string_view("\0\0\1\0", 4)) && count >= 6 && le16(head + 4) > 0) return ImageFormat::Ico;
    return std::nullopt;
}

Result<PixelImage> decode_image(ByteSource& source, ImageFormat format) {
    switch (format) {
        case ImageFormat::Jpeg: return decode_jpeg(source);
        case ImageFormat::Png: return decode_png(source);
        case ImageFormat::Gif: return decode_gif(source);
        case ImageFormat::Webp: return decode_webp(source);
        case ImageFormat::Tiff: return decode_tiff(source);
        case ImageFormat::Bmp: return decode_bmp(source);
        case ImageFormat::Ico: return decode_ico(source);
    }
    // Reached only by a value that is none of the enumerators.
    return Result<PixelImage>::failure("Unknown image format");
}

Result<ImageFormat> image_file_format(ByteSource& source, const std::filesystem::path& path) {
    using Found = Result<ImageFormat>;
    // The content is more reliable than the name: sniffing may have sent a file here whose
    // extension names no codec, and a renamed file's extension names the wrong one.
    std::uint8_t head[IMAGE_SIGNATURE_BYTES] = {};
    const std::size_t count = source.read(head, sizeof head);
    // Must come before either return of a format, because the decoder reads the signature again as
    // part of the file.
    if (!source.seek(0)) return Found::failure("Image decoding failed: the file cannot be read again");
    if (const auto format = image_format_for_signature(head, count)) return *format;

    const auto extension = file_extension(path);
    if (!extension || extension->empty()) return Found::failure("Unsupported image format: the file name has no extension");
    const auto format = image_format_for_extension(*extension);
    if (!format) return Found::failure("Unsupported image format: ." + *extension);
    return *format;
}

Result<PixelImage> decode_image_file(const std::filesystem::path& path, const WorkPass& pass) {
    auto source = FileSource::open(path);
    if (!source) return Result<PixelImage>::failure(source.error());
    // Refers to the opened source, which therefore has to stay alive until decoding returns.
    WatchedSource bytes(*source.value(), pass);
    const auto format = image_file_format(bytes, path);
    if (!format) return Result<PixelImage>::failure(format.error());
    return decode_image(bytes, format.value());
}

Result<PixelImage> decode_image_file(const std::filesystem::path& path, ImageFormat format, const WorkPass& pass) {
    auto source = FileSource::open(path);
    if (!source) return Result<PixelImage>::failure(source.error());
    WatchedSource bytes(*source.value(), pass);
    // No signature is looked at, so the source is still at its start and needs no rewinding.
    return decode_image(bytes, format);
}

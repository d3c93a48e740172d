#include "viewer/img/image_compression.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fstream>

#include <png.h>

#include "platform/file_extension.h"
#include "platform/platform.h"
#include "viewer/img/codec/image_decoders.h"
#include "viewer/img/image_view.h"
#include "viewer/img/codec/jpeg_encoder.h"

namespace {

constexpr const char* ONLY_JPEG_OR_PNG = "JPEG / PNG ファイルのみ圧縮できます";

struct PngWriter {
    std::ofstream* out;
    char message[256];
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void write_png_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    if (!*writer->out) png_error(png, "writing the file failed");
}

void flush_png(png_structp png) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->out->flush();
}

bool encode_png(png_structp png, png_infop info, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                bool alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const std::size_t stride = std::size_t{width} * (alpha ? 4 : 3);
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
    png_write_end(png, nullptr);
    return true;
}

std::vector<std::uint8_t> drop_alpha(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; i + 3 < rgba.size(); i += 4, o += 3) {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
    }
    return rgb;
}

Status write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Status::failure(platform::last_io_error_text());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return Status::failure(platform::last_io_error_text());
    return success();
}

}  // namespace

Status write_png_file(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, bool alpha) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Status::failure(platform::last_io_error_text());
    PngWriter writer{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, on_png_error, on_png_warning);
    if (png == nullptr) return Status::failure("PNG encoding failed: libpng could not start");
    png_infop info = png_create_info_struct(png);
    struct Destroy {
        png_structp* png;
        png_infop* info;
        ~Destroy() { png_destroy_write_struct(png, info); }
    } destroy{&png, &info};
    if (info == nullptr) return Status::failure("PNG encoding failed: libpng could not start");
    png_set_write_fn(png, &writer, write_png_bytes, flush_png);
    if (!encode_png(png, info, pixels, width, height, alpha))
        return Status::failure(std::string("PNG encoding failed: ") + writer.message);
    out.close();
    if (!out) return Status::failure(platform::last_io_error_text());
    return success();
}

ToolOutcome compress_image(const ImageDoc& document) {
    return compress_image(document.path, document.file_size, document.rotation);
}

ToolOutcome compress_image(const std::filesystem::path& path, std::uint64_t file_size, std::uint16_t rotation) {
    const auto extension = file_extension(path);
    const bool jpeg = extension && (*extension == "jpg" || *extension == "jpeg");
    const bool png = extension && *extension == "png";
    if (!jpeg && !png) return tool_failure(ONLY_JPEG_OR_PNG);

    auto decoded = decode_image_file(path);
    if (!decoded) return tool_failure(decoded.error());
    RgbaImage& source = decoded.value();

    std::uint32_t width = source.width, height = source.height;
    if (rotation % 360 != 0) {
        auto turned = rotate_pixels(source.pixels.data(), source.width, source.height, rotation, width, height);
        source.pixels = std::move(turned);
    }

    PendingOutput output(compressed_output_path(path, jpeg ? "jpg" : "png"));
    if (jpeg) {
        const std::vector<std::uint8_t> rgb = drop_alpha(source.pixels);
        source.pixels = {};
        auto encoded = encode_jpeg_rgb(rgb.data(), width, height, IMAGE_JPEG_QUALITY);
        if (!encoded) return tool_failure(encoded.error());
        const Status written = write_bytes(output.temporary_path(), encoded.value());
        if (!written) return tool_failure(written.error());
    } else if (source.has_alpha) {
        const Status written = write_png_file(output.temporary_path(), source.pixels.data(), width, height, true);
        if (!written) return tool_failure(written.error());
    } else {
        const std::vector<std::uint8_t> rgb = drop_alpha(source.pixels);
        source.pixels = {};
        const Status written = write_png_file(output.temporary_path(), rgb.data(), width, height, false);
        if (!written) return tool_failure(written.error());
    }
    return finish_compression(output, file_size);
}

/*
 * Writes a pixel buffer to a PNG file through libpng, with a C++ stream as the sink. Errors inside
 * libpng jump back to encode_png, which turns them into a false return; the stream and the libpng
 * structs belong to the caller, so they are still destroyed normally.
 */
#include "viewer/img/codec/png_encoder.h"

#include <cerrno>
#include <csetjmp>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "viewer/img/codec/png_structs.h"

namespace {

void write_png_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<std::ofstream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
    // png_error does not return, so no further rows are encoded once the stream has failed.
    if (!*out) png_error(png, "writing the file failed");
}

void flush_png(png_structp png) { static_cast<std::ofstream*>(png_get_io_ptr(png))->flush(); }

bool encode_png(png_structp png, png_infop info, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                bool alpha) {
    // Comes before the calls that can fail, as they jump here. This function holds no local with a
    // destructor, which such a jump could skip.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Rows are packed without padding. Widening first keeps a 64-bit product whole: 1073741824 * 4
    // would wrap to 0 in 32 bits.
    const std::size_t stride = std::size_t{width} * (alpha ? 4 : 3);
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Status write_png_file(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, bool alpha) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Status::failure(platform::last_io_error_text());
    PngErrors errors{};
    const PngStructs structs(PngStructs::Kind::Write, errors);
    if (!structs.started()) return Status::failure("PNG encoding failed: libpng could not start");
    png_set_write_fn(structs.png(), &out, write_png_bytes, flush_png);
    if (!encode_png(structs.png(), structs.info(), pixels, width, height, alpha))
        return Status::failure(std::string("PNG encoding failed: ") + errors.message);
    // Closing writes out what the stream still buffers, so a full disk may show only here.
    out.close();
    if (!out) return Status::failure(platform::last_io_error_text());
    return success();
}

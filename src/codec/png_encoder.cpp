#include "codec/png_encoder.h"

#include <csetjmp>
#include <new>
#include <string>

#include "codec/png_structs.h"
#include "platform/platform.h"

namespace {

// libpng hands its output here. The first failed write is kept, so the caller reports the
// system's reason rather than libpng's; no exception may cross libpng's C frames, so running
// out of memory meanwhile is only noted and reported once libpng has returned.
struct PngOutput {
    platform::NewFile* file;
    std::string error;
    bool out_of_memory = false;
};

void write_png_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto& out = *static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        if (Status written = out.file->write(data, count); !written) out.error = written.error();
    } catch (const std::bad_alloc&) {
        out.out_of_memory = true;
    }
    if (out.out_of_memory || !out.error.empty()) png_error(png, "writing the file failed");
}

void flush_png(png_structp) {}  // every write goes straight to the file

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

}  // namespace

Status write_png_file(platform::NewFile& file, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      bool alpha) {
    PngErrors errors{};
    const PngStructs structs(PngStructs::Kind::Write, errors);
    if (!structs.started()) return Status::failure("PNG encoding failed: libpng could not start");
    PngOutput out{&file, {}, false};
    png_set_write_fn(structs.png(), &out, write_png_bytes, flush_png);
    if (!encode_png(structs.png(), structs.info(), pixels, width, height, alpha)) {
        if (out.out_of_memory) return Status::failure(platform::out_of_memory_text());
        if (!out.error.empty()) return Status::failure(out.error);
        return Status::failure(std::string("PNG encoding failed: ") + errors.message);
    }
    return success();
}

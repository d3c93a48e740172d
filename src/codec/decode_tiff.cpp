// TIFF through libtiff's RGBA interface, which turns every photometric and bit depth it
// knows into 8-bit RGBA. Rows come out in the order stored: the Orientation tag is not applied.

#include <cstdio>
#include <cstdarg>
#include <algorithm>
#include <memory>

#include <tiffio.h>

#include "codec/image_decoders.h"

namespace {

struct TiffClient {
    ByteSource* bytes;
    char message[512];
};

tmsize_t tiff_read(thandle_t handle, void* out, tmsize_t count) {
    auto* client = static_cast<TiffClient*>(handle);
    if (count <= 0) return 0;
    return static_cast<tmsize_t>(client->bytes->read(static_cast<std::uint8_t*>(out), static_cast<std::size_t>(count)));
}

tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }

toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
    auto* client = static_cast<TiffClient*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = client->bytes->position();
    if (whence == SEEK_END) base = client->bytes->size();
    const std::uint64_t target = base + offset;
    if (target < base || !client->bytes->seek(target)) return static_cast<toff_t>(-1);
    return target;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffClient*>(handle)->bytes->size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int on_tiff_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* client = static_cast<TiffClient*>(user);
    char detail[400];
    std::vsnprintf(detail, sizeof detail, format, args);
    if (module != nullptr)
        std::snprintf(client->message, sizeof client->message, "%s: %s", module, detail);
    else
        std::snprintf(client->message, sizeof client->message, "%s", detail);
    return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct RgbaReader {
    TIFFRGBAImage state{};
    bool started = false;
    ~RgbaReader() {
        if (started) TIFFRGBAImageEnd(&state);
    }
};

}  // namespace

Result<PixelImage> decode_tiff(ByteSource& bytes) {
    using Decoded = Result<PixelImage>;
    TiffClient client{&bytes, "the file is not a TIFF image"};
    const auto failure = [&client] { return Decoded::failure(std::string("TIFF decoding failed: ") + client.message); };

    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_tiff_error, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_tiff_warning, &client);
    // libtiff's own buffers (strips, tiles) obey the same limit as the pixels.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(IMAGE_DECODE_LIMIT_BYTES));
    // "m": never memory-map; every byte goes through the source.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("image", "rm", &client, tiff_read, tiff_write, tiff_seek,
                                                             tiff_close, tiff_size, tiff_map, tiff_unmap, options.get()));
    if (!tiff) return failure();

    char reason[1024] = "unsupported TIFF variant";
    if (!TIFFRGBAImageOK(tiff.get(), reason)) return Decoded::failure(std::string("TIFF decoding failed: ") + reason);
    RgbaReader reader;
    if (!TIFFRGBAImageBegin(&reader.state, tiff.get(), 0, reason))
        return Decoded::failure(std::string("TIFF decoding failed: ") + reason);
    reader.started = true;
    // Rows in stored order: no orientation metadata is applied.
    reader.state.req_orientation = ORIENTATION_TOPLEFT;
    reader.state.orientation = ORIENTATION_TOPLEFT;

    auto image = allocate_rgba(reader.state.width, reader.state.height, 4);  // libtiff's RGBA raster
    if (!image) return image;
    PixelImage& rgba = image.value();
    rgba.has_alpha = reader.state.alpha != 0;
    // Packed ABGR words: in memory R, G, B, A on little- and big-endian machines alike once
    // written back through TIFFGetR and friends.
    auto* raster = reinterpret_cast<std::uint32_t*>(rgba.pixels.data());
    if (!TIFFRGBAImageGet(&reader.state, raster, rgba.width, rgba.height)) return failure();

    for (std::size_t i = 0; i < std::size_t{rgba.width} * rgba.height; ++i) {
        const std::uint32_t word = raster[i];
        std::uint8_t* p = rgba.pixels.data() + i * 4;
        std::uint32_t r = TIFFGetR(word), g = TIFFGetG(word), b = TIFFGetB(word);
        const std::uint32_t a = TIFFGetA(word);
        // libtiff hands back alpha already multiplied in; the picture is kept unmultiplied.
        if (rgba.has_alpha && a > 0 && a < 255) {
            r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
        }
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(b);
        p[3] = static_cast<std::uint8_t>(a);
    }
    return image;
}

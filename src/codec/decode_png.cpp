// PNG through libpng: every colour type and depth expanded to 8-bit RGBA by libpng's own
// transformations (16-bit samples scaled, not truncated). For APNG the default image is the
// first frame.

#include <csetjmp>
#include <cstring>
#include <vector>

#include "codec/image_decoders.h"
#include "codec/png_structs.h"

namespace {

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* bytes = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (!bytes->read_exact(out, count)) png_error(png, "the file ends before the image data does");
}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    bool has_alpha;
    unsigned decoded_bytes;
};

// Bytes a pixel takes decoded in the file's own layout: palettes expand to RGB, grey stays one
// sample, 16-bit samples take two bytes.
unsigned png_decoded_bytes(int colour_type, int bit_depth) {
    unsigned samples = 3;
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: samples = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples = 2; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: samples = 4; break;
        default: break;
    }
    return bit_depth == 16 ? samples * 2 : samples;
}

bool read_header(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // our own byte limit applies instead
    // Every ancillary chunk but tRNS is skipped unread: none of them changes the pixels made
    // here, and for a text chunk that claims a gigabyte libpng only warns "chunk data is too
    // large" and then allocates it whole.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    header.has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    header.decoded_bytes = png_decoded_bytes(colour_type, png_get_bit_depth(png, info));

    png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!header.has_alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{header.width} * 4) png_error(png, "unexpected row layout");
    return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

}  // namespace

Result<PixelImage> decode_png(ByteSource& bytes) {
    using Decoded = Result<PixelImage>;
    // The size is checked from IHDR before libpng starts: png_read_info reads on to the first
    // IDAT, which a hostile header need not have.
    const std::uint64_t start = bytes.position();
    std::uint8_t head[8 + 8 + 13] = {};
    const std::size_t got = bytes.read(head, sizeof head);
    if (got < 8 || png_sig_cmp(head, 0, 8) != 0) return Decoded::failure("PNG decoding failed: Not a PNG file");
    if (got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0) {
        const auto be32 = [](const std::uint8_t* p) {
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        };
        const Status fits = check_image_size(be32(head + 16), be32(head + 20), png_decoded_bytes(head[25], head[24]));
        if (!fits) return Decoded::failure(fits.error());
    }
    if (!bytes.seek(start)) return Decoded::failure("PNG decoding failed: the file cannot be read");
    PngErrors errors{};
    const PngStructs structs(PngStructs::Kind::Read, errors);
    if (!structs.started()) return Decoded::failure("PNG decoding failed: libpng could not start");
    png_structp png = structs.png();
    png_infop info = structs.info();
    png_set_read_fn(png, &bytes, read_png_bytes);

    PngHeader header{};
    if (!read_header(png, info, header)) return Decoded::failure(std::string("PNG decoding failed: ") + errors.message);
    auto image = allocate_rgba(header.width, header.height, header.decoded_bytes);
    if (!image) return image;
    image.value().has_alpha = header.has_alpha;

    std::vector<png_bytep> rows(header.height);
    const std::size_t stride = std::size_t{header.width} * 4;
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.value().pixels.data() + stride * y;
    if (!read_rows(png, rows.data())) return Decoded::failure(std::string("PNG decoding failed: ") + errors.message);
    return image;
}

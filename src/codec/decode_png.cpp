// PNG through libpng: every colour type and depth expanded to 8-bit RGBA by libpng's own
// transformations (16-bit samples scaled, not truncated). For APNG the default image is the
// first frame.

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "codec/image_decoders.h"
#include "codec/png_decoder.h"
#include "codec/png_structs.h"

namespace {

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* bytes = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (!bytes->read_exact(out, count)) png_error(png, "the file ends before the image data does");
}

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

// The size is checked from IHDR before libpng starts: png_read_info reads on to the first
// IDAT, which a hostile header need not have. Leaves `bytes` where it found them.
Status check_png_signature_and_size(ByteSource& bytes) {
    const std::uint64_t start = bytes.position();
    std::uint8_t head[8 + 8 + 13] = {};
    const std::size_t got = bytes.read(head, sizeof head);
    if (got < 8 || png_sig_cmp(head, 0, 8) != 0) return Status::failure("PNG decoding failed: Not a PNG file");
    if (got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0) {
        const auto be32 = [](const std::uint8_t* p) {
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        };
        const Status fits = check_image_size(be32(head + 16), be32(head + 20), png_decoded_bytes(head[25], head[24]));
        if (!fits) return fits;
    }
    if (!bytes.seek(start)) return Status::failure("PNG decoding failed: the file cannot be read");
    return success();
}

}  // namespace

struct PngRowDecoder::State {
    PngErrors errors{};
    PngStructs structs{PngStructs::Kind::Read, errors};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool has_alpha = false;
    bool interlaced = false;
    unsigned decoded_bytes = 0;
    std::uint32_t rows_read = 0;
};

namespace {

using State = PngRowDecoder::State;

std::string png_failure(const State& state) { return std::string("PNG decoding failed: ") + state.errors.message; }

// The setjmp functions keep only trivially destructible locals.
bool read_header(State& state) {
    png_structp png = state.structs.png();
    png_infop info = state.structs.info();
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // our own byte limit applies instead
    // Every ancillary chunk but tRNS is skipped unread: none of them changes the pixels made
    // here, and for a text chunk that claims a gigabyte libpng only warns "chunk data is too
    // large" and then allocates it whole.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    state.width = png_get_image_width(png, info);
    state.height = png_get_image_height(png, info);
    const int colour_type = png_get_color_type(png, info);
    state.has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    state.decoded_bytes = png_decoded_bytes(colour_type, png_get_bit_depth(png, info));
    state.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;

    png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!state.has_alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{state.width} * 4) png_error(png, "unexpected row layout");
    return true;
}

bool read_some_rows(State& state, png_bytepp rows, std::uint32_t count) {
    if (setjmp(png_jmpbuf(state.structs.png()))) return false;
    png_read_rows(state.structs.png(), rows, nullptr, count);
    return true;
}

bool read_every_row(State& state, png_bytepp rows) {
    if (setjmp(png_jmpbuf(state.structs.png()))) return false;
    png_read_image(state.structs.png(), rows);
    return true;
}

std::vector<png_bytep> row_pointers(std::uint8_t* first_row, std::size_t stride, std::uint32_t count) {
    std::vector<png_bytep> rows(count);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = first_row + stride * y;
    return rows;
}

}  // namespace

PngRowDecoder::PngRowDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngRowDecoder::PngRowDecoder(PngRowDecoder&&) noexcept = default;
PngRowDecoder& PngRowDecoder::operator=(PngRowDecoder&&) noexcept = default;
PngRowDecoder::~PngRowDecoder() = default;

Result<PngRowDecoder> PngRowDecoder::open(ByteSource& bytes) {
    using Opened = Result<PngRowDecoder>;
    if (const Status checked = check_png_signature_and_size(bytes); !checked) return Opened::failure(checked.error());
    auto state = std::make_unique<State>();
    if (!state->structs.started()) return Opened::failure("PNG decoding failed: libpng could not start");
    png_set_read_fn(state->structs.png(), &bytes, read_png_bytes);
    if (!read_header(*state)) return Opened::failure(png_failure(*state));
    return PngRowDecoder(std::move(state));
}

std::uint32_t PngRowDecoder::width() const { return state_->width; }
std::uint32_t PngRowDecoder::height() const { return state_->height; }
bool PngRowDecoder::has_alpha() const { return state_->has_alpha; }
bool PngRowDecoder::interlaced() const { return state_->interlaced; }
unsigned PngRowDecoder::decoded_bytes() const { return state_->decoded_bytes; }
std::uint32_t PngRowDecoder::rows_read() const { return state_->rows_read; }

void PngRowDecoder::read_from(ByteSource& bytes) { png_set_read_fn(state_->structs.png(), &bytes, read_png_bytes); }

Status PngRowDecoder::read_rows(std::uint8_t* first_row, std::size_t stride, std::uint32_t count) {
    if (state_->interlaced) return Status::failure("PNG decoding failed: an interlaced picture is read whole");
    count = std::min(count, state_->height - state_->rows_read);
    std::vector<png_bytep> rows = row_pointers(first_row, stride, count);
    if (!read_some_rows(*state_, rows.data(), count)) return Status::failure(png_failure(*state_));
    state_->rows_read += count;
    return success();
}

Status PngRowDecoder::read_image(std::uint8_t* first_row, std::size_t stride) {
    std::vector<png_bytep> rows = row_pointers(first_row, stride, state_->height);
    if (!read_every_row(*state_, rows.data())) return Status::failure(png_failure(*state_));
    state_->rows_read = state_->height;
    return success();
}

Result<PixelImage> read_png_image(PngRowDecoder& decoder) {
    auto image = allocate_rgba(decoder.width(), decoder.height(), decoder.decoded_bytes());
    if (!image) return image;
    image.value().has_alpha = decoder.has_alpha();
    const Status read = decoder.read_image(image.value().pixels.data(), std::size_t{decoder.width()} * 4);
    if (!read) return Result<PixelImage>::failure(read.error());
    return image;
}

Result<PixelImage> decode_png(ByteSource& bytes) {
    auto opened = PngRowDecoder::open(bytes);
    if (!opened) return Result<PixelImage>::failure(opened.error());
    return read_png_image(opened.value());
}

// JPEG through libjpeg-turbo, decoding straight into the RGBA rows (no extra pass for
// opaque pictures). CMYK and YCCK files come out as CMYK and are converted here.

#include <algorithm>
#include <cstring>

#include "codec/image_decoders.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_errors.h"

namespace {

// Real progressive files have about ten scans; thousands of tiny ones make every scan a pass
// over the whole picture, a known way to hang a decoder with a small file.
constexpr int MAX_JPEG_SCANS = 1000;

struct JpegSource {
    jpeg_source_mgr base;
    ByteSource* bytes;
    JOCTET buffer[FILE_READ_BUFFER_BYTES];
};

// libjpeg calls its progress hook once a row of blocks while it works through a progressive
// file's scans and its output rows, long stretches in which it may read nothing: the scan cap
// and a stop asked for are checked there.
struct JpegProgress {
    jpeg_progress_mgr base;
    const ByteSource* bytes;
};

void watch_scans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_JPEG_SCANS) {
        char text[64];
        std::snprintf(text, sizeof text, "the file has more than %d scans", MAX_JPEG_SCANS);
        fail_jpeg(cinfo, text);
    }
    if (reinterpret_cast<JpegProgress*>(cinfo->progress)->bytes->cancelled()) fail_jpeg(cinfo, "the decode was stopped");
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    const std::size_t got = source->bytes->read(source->buffer, sizeof source->buffer);
    // Stop at once rather than let libjpeg pad the rest with grey: a truncated progressive
    // file would otherwise cost a full decode of a picture that is refused anyway.
    if (got == 0) fail_jpeg(reinterpret_cast<j_common_ptr>(cinfo), "the file ends before the image data does");
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > 0) {
        if (static_cast<std::size_t>(count) <= source->base.bytes_in_buffer) {
            source->base.next_input_byte += count;
            source->base.bytes_in_buffer -= static_cast<std::size_t>(count);
            return;
        }
        count -= static_cast<long>(source->base.bytes_in_buffer);
        source->base.bytes_in_buffer = 0;
        fill_input_buffer(cinfo);
    }
}

bool is_cmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

void cmyk_to_rgba(std::uint8_t* row, std::uint32_t width, bool inverted) {
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = row + std::size_t{x} * 4;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        // Adobe writes CMYK inverted (0 = full ink); plain CMYK files do not.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        p[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        p[3] = 255;
    }
}

}  // namespace

// On the heap, so that the pointers libjpeg keeps to the error, source and progress managers
// stay valid when the decoder moves.
struct JpegRowDecoder::State {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    JpegSource source{};
    JpegProgress progress{};

    // Safe on a struct whose creation failed half way: libjpeg frees only what it made.
    ~State() { jpeg_destroy_decompress(&cinfo); }
};

namespace {

using State = JpegRowDecoder::State;

std::string jpeg_failure(const State& state) { return std::string("JPEG decoding failed: ") + state.errors.message; }

// The setjmp functions keep only trivially destructible locals.
bool read_header(State& state) {
    if (setjmp(state.errors.escape)) return false;
    jpeg_create_decompress(&state.cinfo);
    state.cinfo.src = &state.source.base;
    state.cinfo.progress = &state.progress.base;
    jpeg_read_header(&state.cinfo, TRUE);
    state.cinfo.out_color_space = is_cmyk(state.cinfo.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
    state.cinfo.dct_method = JDCT_ISLOW;
    return true;
}

bool start_rows(State& state, unsigned scale) {
    if (setjmp(state.errors.escape)) return false;
    state.cinfo.scale_num = 1;
    state.cinfo.scale_denom = scale;
    jpeg_start_decompress(&state.cinfo);
    return true;
}

// coef_bits[c][0] is the DC's precision once a scan of component c has begun; it is looked at
// only between scans, when every scan begun has also ended.
bool every_component_has_dc(const jpeg_decompress_struct& cinfo) {
    for (int c = 0; c < cinfo.num_components; ++c)
        if (cinfo.coef_bits[c][0] < 0) return false;
    return true;
}

// Buffered-image mode: the scans are read one by one and the rows made from what has come.
bool start_rows_from_first_scans(State& state) {
    if (setjmp(state.errors.escape)) return false;
    state.cinfo.scale_num = 1;
    state.cinfo.scale_denom = 8;
    state.cinfo.buffered_image = TRUE;
    // Smoothing guesses the missing low AC coefficients of every block from its neighbours,
    // most of the cost here; at 1/8 a block shows its DC alone, so it changes nothing.
    state.cinfo.do_block_smoothing = FALSE;
    jpeg_start_decompress(&state.cinfo);
    for (;;) {
        watch_scans(reinterpret_cast<j_common_ptr>(&state.cinfo));
        const int read = jpeg_consume_input(&state.cinfo);
        if (read == JPEG_REACHED_EOI || (read == JPEG_SCAN_COMPLETED && every_component_has_dc(state.cinfo))) break;
    }
    jpeg_start_output(&state.cinfo, state.cinfo.input_scan_number);
    return true;
}

bool read_scanlines(State& state, std::uint8_t* first_row, std::size_t stride, std::uint32_t count) {
    if (setjmp(state.errors.escape)) return false;
    jpeg_decompress_struct& cinfo = state.cinfo;
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    JSAMPROW rows[8];
    std::uint32_t done = 0;
    while (done < count && cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION wanted = std::min<JDIMENSION>(8, count - done);
        for (JDIMENSION i = 0; i < wanted; ++i) rows[i] = first_row + stride * (done + i);
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, wanted);
        if (cmyk)
            for (JDIMENSION i = 0; i < got; ++i) cmyk_to_rgba(rows[i], cinfo.output_width, cinfo.saw_Adobe_marker);
        if (got == 0) break;
        done += got;
    }
    return true;
}

bool skip_scanlines(State& state, std::uint32_t count) {
    if (setjmp(state.errors.escape)) return false;
    jpeg_skip_scanlines(&state.cinfo, count);
    return true;
}

}  // namespace

JpegRowDecoder::JpegRowDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
JpegRowDecoder::JpegRowDecoder(JpegRowDecoder&&) noexcept = default;
JpegRowDecoder& JpegRowDecoder::operator=(JpegRowDecoder&&) noexcept = default;
JpegRowDecoder::~JpegRowDecoder() = default;

Result<JpegRowDecoder> JpegRowDecoder::open(ByteSource& bytes) {
    using Opened = Result<JpegRowDecoder>;
    auto state = std::make_unique<State>();
    state->cinfo.err = use_jpeg_errors(state->errors);
    state->source.bytes = &bytes;
    state->source.base.init_source = init_source;
    state->source.base.fill_input_buffer = fill_input_buffer;
    state->source.base.skip_input_data = skip_input_data;
    state->source.base.resync_to_restart = jpeg_resync_to_restart;
    state->source.base.term_source = term_source;
    state->progress.base.progress_monitor = watch_scans;
    state->progress.bytes = &bytes;
    if (!read_header(*state)) return Opened::failure(jpeg_failure(*state));
    const jpeg_decompress_struct& cinfo = state->cinfo;
    const Status fits = check_image_size(cinfo.image_width, cinfo.image_height, static_cast<unsigned>(cinfo.num_components));
    if (!fits) return Opened::failure(fits.error());
    return JpegRowDecoder(std::move(state));
}

std::uint32_t JpegRowDecoder::width() const { return state_->cinfo.image_width; }
std::uint32_t JpegRowDecoder::height() const { return state_->cinfo.image_height; }
unsigned JpegRowDecoder::components() const { return static_cast<unsigned>(state_->cinfo.num_components); }
bool JpegRowDecoder::progressive() const { return state_->cinfo.progressive_mode != 0; }
std::uint64_t JpegRowDecoder::coefficient_bytes() const {
    std::uint64_t blocks = 0;
    for (int c = 0; c < state_->cinfo.num_components; ++c)
        blocks += std::uint64_t{state_->cinfo.comp_info[c].width_in_blocks} * state_->cinfo.comp_info[c].height_in_blocks;
    return blocks * sizeof(JBLOCK);
}

std::uint32_t JpegRowDecoder::output_width() const { return state_->cinfo.output_width; }
std::uint32_t JpegRowDecoder::output_height() const { return state_->cinfo.output_height; }
std::uint32_t JpegRowDecoder::rows_read() const { return state_->cinfo.output_scanline; }

Status JpegRowDecoder::start(unsigned scale) {
    if (!start_rows(*state_, scale)) return Status::failure(jpeg_failure(*state_));
    return success();
}

Status JpegRowDecoder::start_from_first_scans() {
    if (!progressive()) return Status::failure("JPEG decoding failed: the file has no scans to read apart");
    if (!start_rows_from_first_scans(*state_)) return Status::failure(jpeg_failure(*state_));
    return success();
}

Status JpegRowDecoder::skip_rows(std::uint32_t count) {
    if (!skip_scanlines(*state_, count)) return Status::failure(jpeg_failure(*state_));
    return success();
}

Status JpegRowDecoder::read_rows(std::uint8_t* first_row, std::size_t stride, std::uint32_t count) {
    if (!read_scanlines(*state_, first_row, stride, count)) return Status::failure(jpeg_failure(*state_));
    return success();
}

namespace {

Result<PixelImage> read_started_rows(JpegRowDecoder& decoder, const Status& started) {
    using Decoded = Result<PixelImage>;
    if (!started) return Decoded::failure(started.error());
    auto image = allocate_rgba(decoder.output_width(), decoder.output_height(), decoder.components());
    if (!image) return image;
    const Status read = decoder.read_rows(image.value().pixels.data(), std::size_t{image.value().width} * 4, image.value().height);
    if (!read) return Decoded::failure(read.error());
    return image;
}

}  // namespace

Result<PixelImage> read_jpeg_image(JpegRowDecoder& decoder, unsigned scale) {
    return read_started_rows(decoder, decoder.start(scale));
}

Result<PixelImage> read_jpeg_first_scans(JpegRowDecoder& decoder) {
    return read_started_rows(decoder, decoder.start_from_first_scans());
}

Result<PixelImage> decode_jpeg(ByteSource& bytes, unsigned scale) {
    auto opened = JpegRowDecoder::open(bytes);
    if (!opened) return Result<PixelImage>::failure(opened.error());
    return read_jpeg_image(opened.value(), scale);
}

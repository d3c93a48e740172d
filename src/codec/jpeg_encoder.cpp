/*
 * Drives libjpeg to turn RGB rows into a JPEG held in memory. Starting an encoder sets up libjpeg
 * and writes the header, each band of rows is then compressed, and finishing flushes the rest and
 * hands the bytes over. Compressed data goes through a staging block that the destination
 * callbacks append to the output vector. Each step that enters libjpeg does so in a small function
 * with its own setjmp, where errors land and become a false return. The first such failure is
 * stored and repeated by later attempts to write or finish.
 */
#include "codec/jpeg_encoder.h"

#include <new>
#include <string>

#include "codec/jpeg_errors.h"

namespace {

// The compressed bytes are staged in a block this large, then appended to the output.
constexpr std::size_t STAGING_BYTES = 64 * 1024;

}  // namespace

// cinfo.client_data points back here, so libjpeg's callbacks find the output; the state never
// moves (it is held by pointer), as libjpeg keeps pointers into it between calls.
struct JpegRowEncoder::State {
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    jpeg_destination_mgr destination{};
    std::vector<std::uint8_t> bytes;
    JOCTET staging[STAGING_BYTES];
    std::uint32_t height = 0;
    // Once set, write_rows() and finish() return the stored text without entering libjpeg again,
    // whose state after a jump is not fit for more rows.
    bool failed = false;
    std::string failure;  // "JPEG encoding failed: {libjpeg's message}"

    // This also runs when begin() failed. As `cinfo` starts zeroed, destroying it does nothing if
    // libjpeg had not yet set up its memory manager.
    ~State() { jpeg_destroy_compress(&cinfo); }
};

namespace {

using State = JpegRowEncoder::State;

State& state_of(j_compress_ptr cinfo) { return *static_cast<State*>(cinfo->client_data); }

// libjpeg calls this from jpeg_start_compress; empty_output_buffer reuses it to make the whole
// block free again.
void init_destination(j_compress_ptr cinfo) {
    State& state = state_of(cinfo);
    state.destination.next_output_byte = state.staging;
    state.destination.free_in_buffer = STAGING_BYTES;
}

// Appends the first `count` staged bytes. No exception may cross libjpeg's C frames: running
// out of memory ends the encode through libjpeg's own error exit once the handler is left.
void keep_staged(j_compress_ptr cinfo, std::size_t count) {
    State& state = state_of(cinfo);
    bool kept = false;
    try {
        state.bytes.insert(state.bytes.end(), state.staging, state.staging + count);
        kept = true;
    } catch (const std::bad_alloc&) {
    }
    if (!kept) fail_jpeg(reinterpret_cast<j_common_ptr>(cinfo), "out of memory");
}

// TRUE tells libjpeg that there is room again and it can go on. FALSE would suspend the encode,
// which write() does not handle.
boolean empty_output_buffer(j_compress_ptr cinfo) {
    keep_staged(cinfo, STAGING_BYTES);  // libjpeg hands the whole block over, whatever it says
    init_destination(cinfo);
    return TRUE;
}

// Called by jpeg_finish_compress for the last, partly filled block. With 65000 of the 65536 bytes
// still free, 536 are kept.
void term_destination(j_compress_ptr cinfo) { keep_staged(cinfo, STAGING_BYTES - state_of(cinfo).destination.free_in_buffer); }

// The setjmp functions keep only trivially destructible locals, so a jump skips no destructor.
bool begin(State& state, std::uint32_t width, std::uint32_t height, int quality) {
    jpeg_compress_struct& cinfo = state.cinfo;
    // The jump target is valid only while the function that set it is running, so begin(), write()
    // and end() each set it anew before their first libjpeg call.
    if (setjmp(state.errors.escape)) return false;
    jpeg_create_compress(&cinfo);
    cinfo.client_data = &state;
    state.destination.init_destination = init_destination;
    state.destination.empty_output_buffer = empty_output_buffer;
    state.destination.term_destination = term_destination;
    cinfo.dest = &state.destination;
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // This needs the input colour space set above, and it overwrites the other parameters, so the
    // settings below must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);  // Annex K tables scaled, kept baseline
    cinfo.optimize_coding = FALSE;            // the standard Huffman tables
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 2;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.write_Adobe_marker = FALSE;
    // The defaults for colour sample the chroma at half the width and height; setting each factor
    // to 1 keeps it at full resolution.
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    // TRUE writes all the tables, so the result is a complete file. The callbacks and
    // `client_data` must be in place by now, as this call uses the destination.
    jpeg_start_compress(&cinfo, TRUE);
    return true;
}

bool write(State& state, const std::uint8_t* rgb, std::uint32_t count) {
    if (setjmp(state.errors.escape)) return false;
    // Computed as size_t because offsets can pass 32 bits: at width 30000 a row is 90000 bytes,
    // and row 50000 starts at byte 4,500,000,000.
    const std::size_t stride = std::size_t{state.cinfo.image_width} * 3;
    for (std::uint32_t i = 0; i < count; ++i) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + stride * i);
        // The count of rows taken is not checked: the destination never suspends, so the row is
        // either taken or the call jumps out.
        jpeg_write_scanlines(&state.cinfo, &row, 1);
    }
    return true;
}

bool end(State& state) {
    if (setjmp(state.errors.escape)) return false;
    // Compresses what libjpeg still buffers, writes the end marker and calls term_destination,
    // after which `bytes` holds the whole file.
    jpeg_finish_compress(&state.cinfo);
    return true;
}

// Call this right after a false return, while `errors.message` still holds the text of that error.
Status failed(State& state) {
    state.failed = true;
    state.failure = std::string("JPEG encoding failed: ") + state.errors.message;
    return Status::failure(state.failure);
}

}  // namespace

JpegRowEncoder::JpegRowEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because State is an incomplete type in the header.
// Moving passes on the pointer, so the addresses libjpeg holds stay good.
JpegRowEncoder::JpegRowEncoder(JpegRowEncoder&&) noexcept = default;
JpegRowEncoder& JpegRowEncoder::operator=(JpegRowEncoder&&) noexcept = default;
JpegRowEncoder::~JpegRowEncoder() = default;

Result<JpegRowEncoder> JpegRowEncoder::start(std::uint32_t width, std::uint32_t height, int quality) {
    if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Result<JpegRowEncoder>::failure("JPEG cannot hold an image of " + std::to_string(width) + "x" +
                                               std::to_string(height) + " pixels");
    auto state = std::make_unique<State>();
    // This must come before begin(): jpeg_create_compress already reports its errors through
    // `err`.
    state->cinfo.err = use_jpeg_errors(state->errors);
    state->height = height;
    if (!begin(*state, width, height, quality)) return Result<JpegRowEncoder>::failure(failed(*state).error());
    return JpegRowEncoder(std::move(state));
}

Status JpegRowEncoder::write_rows(const std::uint8_t* rgb, std::uint32_t count) {
    if (state_->failed) return Status::failure(state_->failure);
    // Compared with the rows left, as a sum could wrap. With 10 of 100 rows written, 90 are
    // accepted and 91 refused. A refusal does not mark the encoder as failed, so a smaller band
    // can still follow.
    if (count > state_->height - rows_written()) return Status::failure("JPEG encoding failed: more rows than the picture has");
    if (!write(*state_, rgb, count)) return failed(*state_);
    return success();
}

// libjpeg's own counter of the rows it has taken, so there is no second count to keep in step.
std::uint32_t JpegRowEncoder::rows_written() const { return state_->cinfo.next_scanline; }

std::uint32_t JpegRowEncoder::height() const { return state_->height; }

Result<std::vector<std::uint8_t>> JpegRowEncoder::finish() {
    using Bytes = Result<std::vector<std::uint8_t>>;
    if (state_->failed) return Bytes::failure(state_->failure);
    // Tested before libjpeg is entered, so the encoder stays usable and the missing rows can still
    // be written.
    if (rows_written() != state_->height) return Bytes::failure("JPEG encoding failed: the picture is not complete");
    if (!end(*state_)) return Bytes::failure(failed(*state_).error());
    // The output is moved out, not copied, so finish() can deliver the file only once.
    return Bytes(std::move(state_->bytes));
}

Result<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                                                 int quality) {
    auto encoder = JpegRowEncoder::start(width, height, quality);
    if (!encoder) return Result<std::vector<std::uint8_t>>::failure(encoder.error());
    if (Status written = encoder.value().write_rows(rgb, height); !written)
        return Result<std::vector<std::uint8_t>>::failure(written.error());
    return encoder.value().finish();
}

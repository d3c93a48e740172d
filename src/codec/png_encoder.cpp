/*
 * Drives libpng to write RGB or RGBA rows as a PNG straight into an open file. Starting an encoder
 * writes the header, bands of rows follow, and finishing writes the end once all the rows are in.
 * libpng passes its bytes to a callback that forwards them to the file and records why a write
 * failed. Errors jump back to a setjmp in the small function that entered libpng, and are then
 * turned into one stored text that later attempts to write or finish repeat.
 */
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
    // Not owned: the file must outlive the encoder.
    platform::NewFile* file;
    std::string error;
    bool out_of_memory = false;
};

// Runs inside libpng whenever it has output ready. The I/O pointer is the PngOutput that start()
// registered.
void write_png_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto& out = *static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        if (Status written = out.file->write(data, count); !written) out.error = written.error();
    } catch (const std::bad_alloc&) {
        out.out_of_memory = true;
    }
    // Raised only after the try block is left, as png_error does not return: it jumps to the
    // setjmp of the step in progress.
    if (out.out_of_memory || !out.error.empty()) png_error(png, "writing the file failed");
}

void flush_png(png_structp) {}  // every write goes straight to the file

}  // namespace

// libpng keeps pointers to the output and the error record between calls: the state never
// moves (it is held by pointer).
struct PngRowEncoder::State {
    explicit State(platform::NewFile& file) : out{&file, {}, false} {}

    // Declared before `structs`, which is built with a reference to it; members are made in this
    // order and destroyed in reverse.
    PngErrors errors{};
    PngStructs structs{PngStructs::Kind::Write, errors};
    PngOutput out;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rows_written = 0;
    // Decides both the colour type in the header and the size of an input pixel, 4 bytes or 3, so
    // it must not change after start().
    bool alpha = false;
    bool failed = false;
    std::string failure;
};

namespace {

using State = PngRowEncoder::State;

// The setjmp functions keep only trivially destructible locals, so a jump skips no destructor.
bool begin(State& state) {
    // Read before the setjmp and not changed afterwards, so it still has a defined value when an
    // error jumps back.
    png_structp png = state.structs.png();
    if (setjmp(png_jmpbuf(png))) return false;
    // The highest zlib level and a choice among all row filters favour a small file over speed.
    // Both must be set before the first row is written.
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    // start() does not check the size itself: libpng refuses a zero width or height here, which
    // ends in the false return above.
    png_set_IHDR(png, state.structs.info(), state.width, state.height, 8,
                 state.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The first bytes reach the file here, so even starting an encoder can fail because of the
    // disk.
    png_write_info(png, state.structs.info());
    return true;
}

bool write(State& state, const std::uint8_t* pixels, std::uint32_t count) {
    png_structp png = state.structs.png();
    if (setjmp(png_jmpbuf(png))) return false;
    // For 100 pixels a row is 400 bytes with alpha and 300 without; there is no padding between
    // rows.
    const std::size_t stride = std::size_t{state.width} * (state.alpha ? 4 : 3);
    for (std::uint32_t y = 0; y < count; ++y) {
        png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
        // Counted only after libpng has returned, so a row that fails is not included.
        ++state.rows_written;
    }
    return true;
}

bool end(State& state) {
    png_structp png = state.structs.png();
    if (setjmp(png_jmpbuf(png))) return false;
    // Flushes the remaining compressed data and writes the end chunk. Null means there is no
    // further metadata to put after the pixels.
    png_write_end(png, nullptr);
    return true;
}

Status failed(State& state) {
    state.failed = true;
    // The causes noted by the write callback come first. When it fails, libpng's own message says
    // only that writing failed, which would hide the real reason.
    if (state.out.out_of_memory)
        state.failure = platform::out_of_memory_text();
    else if (!state.out.error.empty())
        state.failure = state.out.error;
    else
        state.failure = std::string("PNG encoding failed: ") + state.errors.message;
    return Status::failure(state.failure);
}

}  // namespace

PngRowEncoder::PngRowEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngRowEncoder::PngRowEncoder(PngRowEncoder&&) noexcept = default;
PngRowEncoder& PngRowEncoder::operator=(PngRowEncoder&&) noexcept = default;
PngRowEncoder::~PngRowEncoder() = default;

Result<PngRowEncoder> PngRowEncoder::start(platform::NewFile& file, std::uint32_t width, std::uint32_t height,
                                           bool alpha) {
    auto state = std::make_unique<State>(file);
    // This must be tested before begin(), which needs a working png struct to find its jump
    // buffer.
    if (!state->structs.started()) return Result<PngRowEncoder>::failure("PNG encoding failed: libpng could not start");
    state->width = width;
    state->height = height;
    state->alpha = alpha;
    // Must come before begin(), which already writes the header. The address of `out` stays valid
    // because the state lives on the heap and moves of the encoder pass on only the pointer.
    png_set_write_fn(state->structs.png(), &state->out, write_png_bytes, flush_png);
    if (!begin(*state)) return Result<PngRowEncoder>::failure(failed(*state).error());
    return PngRowEncoder(std::move(state));
}

Status PngRowEncoder::write_rows(const std::uint8_t* pixels, std::uint32_t count) {
    if (state_->failed) return Status::failure(state_->failure);
    // `rows_written` never exceeds `height`, so the subtraction cannot wrap, whereas adding
    // `count` could. A refusal leaves the encoder usable, and a count of 0 writes nothing and
    // succeeds.
    if (count > state_->height - state_->rows_written)
        return Status::failure("PNG encoding failed: more rows than the picture has");
    if (!write(*state_, pixels, count)) return failed(*state_);
    return success();
}

std::uint32_t PngRowEncoder::rows_written() const { return state_->rows_written; }

std::uint32_t PngRowEncoder::height() const { return state_->height; }

Status PngRowEncoder::finish() {
    if (state_->failed) return Status::failure(state_->failure);
    // Asking too early is not recorded as a failure: the remaining rows can be written and
    // finish() called again.
    if (state_->rows_written != state_->height) return Status::failure("PNG encoding failed: the picture is not complete");
    if (!end(*state_)) return failed(*state_);
    return success();
}

// Writes the whole picture as a single band. If a step fails, the bytes already passed to `file`
// are not taken back, so the caller has to deal with the partial output.
Status write_png_file(platform::NewFile& file, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      bool alpha) {
    auto encoder = PngRowEncoder::start(file, width, height, alpha);
    if (!encoder) return Status::failure(encoder.error());
    if (Status written = encoder.value().write_rows(pixels, height); !written) return written;
    return encoder.value().finish();
}

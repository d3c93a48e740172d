#include "viewer/img/image_compression.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "codec/image_decoders.h"
#include "codec/jpeg_encoder.h"
#include "codec/png_encoder.h"
#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "platform/file_extension.h"
#include "platform/platform.h"
#include "viewer/background_task.h"
#include "viewer/compression_output.h"

namespace {

using Decoded = Result<PixelImage>;

// The source decoded on the worker thread, straight and unturned. The thread owns its copy of
// the path; running out of memory fails the tool like any decode failure.
std::unique_ptr<BackgroundTask<Decoded>> start_decode(const std::filesystem::path& path, ImageFormat format) {
    return std::make_unique<BackgroundTask<Decoded>>([path, format](WorkSignal& signal) {
        try {
            return decode_image_file(path, format, WorkPass(signal));
        } catch (const std::bad_alloc&) {
            return Decoded::failure(platform::out_of_memory_text());
        }
    });
}

class ImageCompressionWork final : public ToolWork {
public:
    ImageCompressionWork(const std::filesystem::path& path, std::uint16_t rotation, bool jpeg)
        : path_(path),
          rotation_(rotation),
          jpeg_(jpeg),
          // The size of the file being re-encoded, not the one recorded at load: the file may
          // have been replaced since, and the copy is judged against what is on disk.
          source_size_(platform::file_size(path).value_or(0)),
          // By the name, as the output's format is: a JPEG source gives a JPEG copy, never a guess.
          decoding_(start_decode(path, jpeg ? ImageFormat::Jpeg : ImageFormat::Png)) {}

    std::optional<ToolOutcome> step(double seconds) override {
        const StepDeadline deadline(seconds);
        if (decoding_) {
            if (!decoding_->wait(deadline.left())) return std::nullopt;
            Decoded decoded = std::move(*decoding_->take());
            decoding_.reset();
            if (!decoded) return tool_failure(decoded.error());
            source_ = std::move(decoded).value();
            if (std::optional<ToolOutcome> refused = begin_encode()) return refused;
        }
        do {
            if (std::optional<ToolOutcome> outcome = encode_band()) return outcome;
        } while (!deadline.passed());
        return std::nullopt;
    }

    WorkProgress progress() const override {
        constexpr std::uint64_t HALF = WORK_UNITS / 2;
        const std::uint64_t done = decoding_ ? decoding_->signal().done() / 2
                                             : HALF + (height_ == 0 ? 0 : HALF * rows_ / height_);
        return WorkProgress{COMPRESSING_PROGRESS, done, WORK_UNITS, WorkUnit::Fraction};
    }

    // The decode stops at its next read; the temporary file goes with the output.
    void cancel() override {
        decoding_.reset();
        jpeg_encoder_.reset();
        png_encoder_.reset();
        output_.reset();
    }

private:
    // Once decoded: the output's temporary file and the encoder; a failure ends the tool.
    std::optional<ToolOutcome> begin_encode() {
        const bool swap = turn_swaps_sides(rotation_);
        width_ = swap ? source_.height : source_.width;
        height_ = swap ? source_.width : source_.height;
        alpha_ = !jpeg_ && source_.has_alpha;
        auto pending = PendingOutput::create(compressed_output_path(path_, jpeg_ ? "jpg" : "png"));
        if (!pending) return tool_failure(pending.error());
        output_.emplace(std::move(pending).value());
        if (jpeg_) {
            auto encoder = JpegRowEncoder::start(width_, height_, IMAGE_JPEG_QUALITY);
            if (!encoder) return tool_failure(encoder.error());
            jpeg_encoder_.emplace(std::move(encoder).value());
        } else {
            auto encoder = PngRowEncoder::start(output_->file(), width_, height_, alpha_);
            if (!encoder) return tool_failure(encoder.error());
            png_encoder_.emplace(std::move(encoder).value());
        }
        band_rows_ = image_encode_band_rows(width_);
        band_.resize(std::size_t{width_} * (alpha_ ? 4 : 3) * band_rows_);
        return std::nullopt;
    }

    // The next band of turned rows, straight RGB (RGBA for a PNG with alpha); the outcome
    // after the last band or on a failure.
    std::optional<ToolOutcome> encode_band() {
        const std::uint32_t count = std::min(band_rows_, height_ - rows_);
        const std::size_t stride = std::size_t{width_} * (alpha_ ? 4 : 3);
        for (std::uint32_t i = 0; i < count; ++i)
            copy_turned_row(source_, rotation_, rows_ + i, alpha_, band_.data() + stride * i);
        const Status written =
            jpeg_ ? jpeg_encoder_->write_rows(band_.data(), count) : png_encoder_->write_rows(band_.data(), count);
        if (!written) return tool_failure(written.error());
        rows_ += count;
        if (rows_ < height_) return std::nullopt;
        return finish();
    }

    ToolOutcome finish() {
        source_.pixels = {};
        if (jpeg_) {
            auto encoded = jpeg_encoder_->finish();
            if (!encoded) return tool_failure(encoded.error());
            const Status written = output_->file().write(encoded.value().data(), encoded.value().size());
            if (!written) return tool_failure(written.error());
        } else if (const Status ended = png_encoder_->finish(); !ended) {
            return tool_failure(ended.error());
        }
        return finish_compression(*output_, source_size_);
    }

    std::filesystem::path path_;
    std::uint16_t rotation_;
    bool jpeg_;
    std::uint64_t source_size_;
    std::unique_ptr<BackgroundTask<Decoded>> decoding_;  // until the picture is decoded
    PixelImage source_;                                  // straight, unturned
    // The output before the encoders, which write into it: they go first.
    std::optional<PendingOutput> output_;
    std::optional<JpegRowEncoder> jpeg_encoder_;
    std::optional<PngRowEncoder> png_encoder_;
    std::vector<std::uint8_t> band_;
    std::uint32_t width_ = 0;  // of the turned picture
    std::uint32_t height_ = 0;
    std::uint32_t rows_ = 0;  // encoded so far
    std::uint32_t band_rows_ = 1;
    bool alpha_ = false;
};

}  // namespace

std::uint32_t image_encode_band_rows(std::uint32_t width) {
    return std::clamp(IMAGE_ENCODE_BAND_PIXELS / std::max(width, 1u), 1u, IMAGE_ENCODE_BAND_ROWS);
}

std::unique_ptr<ToolWork> start_image_compression(const ImageDoc& document) {
    return start_image_compression(document.path, document.rotation);
}

std::unique_ptr<ToolWork> start_image_compression(const std::filesystem::path& path, std::uint16_t rotation) {
    const auto extension = file_extension(path);
    const bool jpeg = extension && (*extension == "jpg" || *extension == "jpeg");
    const bool png = extension && *extension == "png";
    if (!jpeg && !png) return finished_work(tool_failure(ONLY_JPEG_OR_PNG));
    return std::make_unique<ImageCompressionWork>(path, rotation, jpeg);
}

ToolOutcome compress_image(const ImageDoc& document) { return compress_image(document.path, document.rotation); }

ToolOutcome compress_image(const std::filesystem::path& path, std::uint16_t rotation) {
    return run_tool_work(*start_image_compression(path, rotation));
}

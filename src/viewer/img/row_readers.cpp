#include "viewer/img/row_readers.h"

#include <cmath>
#include <new>
#include <optional>

#include "codec/jpeg_decoder.h"
#include "platform/platform.h"
#include "viewer/background_task.h"

namespace {

constexpr const char* FILE_CHANGED = "Image decoding failed: the file changed while it was being read";

// A sequential JPEG's rows are made by two decoders at once: a helper makes the bottom part
// after passing over the rows above it, which costs it about half of making them, while the
// worker makes the top part and hands it over band by band. Split two thirds of the way down,
// both take about as long (measured on a 100-megapixel photo), and the full picture about two
// thirds of one decoder's time. The split is on a multiple of 16 rows, the tallest row of
// blocks libjpeg decodes at once.
constexpr std::uint32_t SPLIT_NUMERATOR = 2;
constexpr std::uint32_t SPLIT_DENOMINATOR = 3;
constexpr std::uint32_t BLOCK_ROWS = 16;

std::uint32_t split_row(std::uint32_t height) {
    return static_cast<std::uint32_t>(std::uint64_t{height} * SPLIT_NUMERATOR / SPLIT_DENOMINATOR) / BLOCK_ROWS * BLOCK_ROWS;
}

BandReader rows_of(JpegRowDecoder& decoder) {
    return [&decoder](std::uint8_t* first, std::size_t stride, std::uint32_t count) { return decoder.read_rows(first, stride, count); };
}

// A decoder of the whole picture: the file must still hold that picture.
Result<JpegRowDecoder> open_full(ByteSource& bytes, std::uint32_t width, std::uint32_t height) {
    auto opened = JpegRowDecoder::open(bytes);
    if (!opened) return opened;
    if (opened.value().width() != width || opened.value().height() != height)
        return Result<JpegRowDecoder>::failure(FILE_CHANGED);
    return opened;
}

// The rows from `first` down, as a picture of their own.
Result<PixelImage> decode_bottom(FileSource& file, const WorkPass& pass, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t first, std::uint32_t band_rows) {
    using Part = Result<PixelImage>;
    WatchedSource bytes(file, pass);
    auto decoder = open_full(bytes, width, height);
    if (!decoder) return Part::failure(decoder.error());
    if (const Status started = decoder.value().start(1); !started) return Part::failure(started.error());
    if (const Status skipped = decoder.value().skip_rows(first); !skipped) return Part::failure(skipped.error());
    auto part = reserve_rgba(width, height - first, decoder.value().components());
    if (!part) return part;
    part.value().premultiplied = true;
    const Status read = read_bands(part.value(), height - first, band_rows, pass, rows_of(decoder.value()), [](std::uint32_t) {});
    if (!read) return Part::failure(read.error());
    return part;
}

using BottomTask = BackgroundTask<Result<PixelImage>>;

std::unique_ptr<BottomTask> start_bottom(std::shared_ptr<FileSource> file, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t first, std::uint32_t band_rows) {
    return std::make_unique<BottomTask>([file = std::move(file), width, height, first, band_rows](WorkSignal& signal) {
        try {
            return decode_bottom(*file, WorkPass(signal), width, height, first, band_rows);
        } catch (const std::bad_alloc&) {
            return Result<PixelImage>::failure(platform::out_of_memory_text());
        }
    });
}

// Once the top is in, the helper's bottom part goes on after it.
Status append_bottom(PixelImage& picture, BottomTask& bottom, const WorkPass& pass, const RowsDone& done) {
    while (!bottom.wait(0.005))
        if (pass.cancelled()) return Status::failure(IMAGE_DECODE_STOPPED);
    Result<PixelImage> part = std::move(*bottom.take());
    if (!part) return Status::failure(part.error());
    picture.pixels.insert(picture.pixels.end(), part.value().pixels.begin(), part.value().pixels.end());
    done(picture.height);
    return success();
}

// A progressive file is read whole when its rows start, most of its decode: the picture's
// memory is made meanwhile on a thread of its own (first touching fresh pages costs more than
// the output pass), and the rows then go straight into it.
Status read_progressive(JpegRowDecoder& decoder, PixelImage& picture, std::uint32_t band_rows, const WorkPass& pass,
                        const RowsDone& done) {
    const std::uint32_t width = decoder.width(), height = decoder.height();
    const unsigned components = decoder.components();
    BackgroundTask<Result<PixelImage>> making(
        [width, height, components](WorkSignal&) { return allocate_rgba(width, height, components); });
    if (const Status started = decoder.start(1); !started) return started;
    making.wait(HUGE_VAL);
    Result<PixelImage> made = std::move(*making.take());
    if (!made) return Status::failure(made.error());
    picture = std::move(made).value();
    picture.premultiplied = true;  // opaque: its straight and premultiplied bytes are the same
    const std::size_t stride = std::size_t{width} * 4;
    for (std::uint32_t row = 0; row < height;) {
        if (pass.cancelled()) return Status::failure(IMAGE_DECODE_STOPPED);
        const std::uint32_t count = std::min(band_rows, height - row);
        if (const Status read = decoder.read_rows(picture.pixels.data() + stride * row, stride, count); !read) return read;
        row += count;
        done(row);
    }
    return success();
}

}  // namespace

RowReader jpeg_full_rows(std::shared_ptr<FileSource> top, std::shared_ptr<FileSource> bottom, std::uint32_t width,
                         std::uint32_t height) {
    return [top, bottom, width, height](PixelImage& picture, std::uint32_t band_rows, const WorkPass& pass,
                                        const RowsDone& done) -> Status {
        WatchedSource bytes(*top, pass);
        auto decoder = open_full(bytes, width, height);
        if (!decoder) return Status::failure(decoder.error());
        // A second decoder would read a progressive file all again, and hold its coefficients twice.
        if (decoder.value().progressive()) return read_progressive(decoder.value(), picture, band_rows, pass, done);
        if (const Status started = decoder.value().start(1); !started) return started;
        const std::uint32_t split = bottom ? split_row(height) : height;
        const std::unique_ptr<BottomTask> helper =
            split < height && split > 0 ? start_bottom(bottom, width, height, split, band_rows) : nullptr;
        auto made = reserve_rgba(width, height, decoder.value().components());
        if (!made) return Status::failure(made.error());
        picture = std::move(made).value();
        picture.premultiplied = true;  // opaque: its straight and premultiplied bytes are the same
        const Status read = read_bands(picture, helper ? split : height, band_rows, pass, rows_of(decoder.value()), done);
        if (!read || !helper) return read;
        return append_bottom(picture, *helper, pass, done);
    };
}

RowReader png_rows(std::shared_ptr<FileSource> file, std::shared_ptr<PngRowDecoder> decoder) {
    return [file, decoder](PixelImage& picture, std::uint32_t band_rows, const WorkPass& pass,
                           const RowsDone& done) -> Status {
        WatchedSource bytes(*file, pass);
        decoder->read_from(bytes);
        auto made = reserve_rgba(decoder->width(), decoder->height(), decoder->decoded_bytes());
        if (!made) return Status::failure(made.error());
        picture = std::move(made).value();
        picture.has_alpha = decoder->has_alpha();
        picture.premultiplied = true;  // each band is, before it is handed over
        const BandReader read_band = [&decoder](std::uint8_t* first, std::size_t stride, std::uint32_t count) {
            return decoder->read_rows(first, stride, count);
        };
        return read_bands(picture, picture.height, band_rows, pass, read_band, done);
    };
}

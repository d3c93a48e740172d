#include "viewer/img/image_growth.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "codec/premultiply.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/background_feed.h"
#include "viewer/img/picture.h"
#include "viewer/tiled_texture.h"

namespace {

// Rows finished so far from the top, where the picture's pixels are (they never move once
// made), or why the worker could not finish (its last piece).
struct DecodedRows {
    std::uint32_t rows = 0;
    const std::uint8_t* pixels = nullptr;
    std::string failure;
};

constexpr const char* DECODE_ENDED_EARLY = "Image decoding failed: the decode ended before the picture did";

}  // namespace

struct ImageGrowth {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool shows_progress = false;
    // Made and filled by the worker, which alone touches the object until it has returned; the
    // rows above `rows_decoded`, from `pixels` on, are final and read here.
    std::shared_ptr<PixelImage> picture;
    const std::uint8_t* pixels = nullptr;
    // After `picture`, so that it goes first: the worker has stopped before the picture goes.
    std::unique_ptr<BackgroundFeed<DecodedRows>> feed;
    std::uint32_t rows_decoded = 0;
    std::string failure;
};

void ImageGrowthEnd::operator()(ImageGrowth* growth) const noexcept { delete growth; }

std::uint32_t rows_for_pixels(std::uint32_t width, std::uint32_t pixels) { return std::max(pixels / std::max(width, 1u), 1u); }

namespace {

// The reader under the guard a worker needs: it must not throw.
Status run_reader(const RowReader& read, PixelImage& picture, std::uint32_t band_rows, const WorkPass& pass,
                  const RowsDone& done) {
    try {
        return read(picture, band_rows, pass, done);
    } catch (const std::bad_alloc&) {
        return Status::failure(platform::out_of_memory_text());
    }
}

}  // namespace

std::unique_ptr<ImageGrowth, ImageGrowthEnd> start_image_growth(const GrowthStart& start, RowReader read) {
    std::unique_ptr<ImageGrowth, ImageGrowthEnd> growth(new ImageGrowth);
    growth->width = start.width;
    growth->height = start.height;
    growth->shows_progress = start.shows_progress;
    growth->picture = std::make_shared<PixelImage>();
    const std::uint32_t band_rows = start.band_rows != 0 ? start.band_rows : rows_for_pixels(start.width, IMAGE_GROWTH_BAND_PIXELS);
    using HandOver = BackgroundFeed<DecodedRows>::HandOver;
    growth->feed = std::make_unique<BackgroundFeed<DecodedRows>>(
        [picture = growth->picture, read = std::move(read), pause = start.pause, band_rows](WorkSignal& signal,
                                                                                           const HandOver& hand_over) {
            const RowsDone done = [&](std::uint32_t rows) {
                hand_over(DecodedRows{rows, picture->pixels.data(), {}});
                if (pause) pause(rows, signal);
            };
            if (pause) pause(0, signal);
            const Status read_all = run_reader(read, *picture, band_rows, WorkPass(signal), done);
            if (!read_all) hand_over(DecodedRows{0, nullptr, read_all.error()});
        });
    return growth;
}

Status read_bands(PixelImage& picture, std::uint32_t end_row, std::uint32_t band_rows, const WorkPass& pass,
                  const BandReader& read_band, const RowsDone& done) {
    // Each band is made in a small buffer that stays in the cache and then copied on: the
    // picture's memory is written once, not zeroed by a resize first.
    const std::size_t stride = std::size_t{picture.width} * 4;
    std::uint32_t row = static_cast<std::uint32_t>(picture.pixels.size() / std::max<std::size_t>(stride, 1));
    std::vector<std::uint8_t> band(stride * std::min(band_rows, end_row - std::min(row, end_row)));
    while (row < end_row) {
        if (pass.cancelled()) return Status::failure(IMAGE_DECODE_STOPPED);
        const std::uint32_t count = std::min(band_rows, end_row - row);
        if (const Status read = read_band(band.data(), stride, count); !read) return read;
        if (picture.has_alpha) premultiply_pixels(band.data(), stride * count);
        // Within what reserve_rgba reserved: the pixels never move.
        picture.pixels.insert(picture.pixels.end(), band.data(), band.data() + stride * count);
        row += count;
        done(row);
    }
    return success();
}

void attach_growing_image(ImageDoc& document, TextureStore& textures) {
    if (!document.growth) return;
    set_growing_picture(document, textures, document.growth->width, document.growth->height);
}

namespace {

void take_in(ImageGrowth& growth) {
    for (DecodedRows& piece : growth.feed->take()) {
        if (piece.failure.empty()) {
            growth.rows_decoded = std::max(growth.rows_decoded, piece.rows);
            growth.pixels = piece.pixels;
        } else if (growth.failure.empty())
            growth.failure = std::move(piece.failure);
    }
}

// Rows decoded but not yet on the GPU, a band at a time until the deadline (at least one).
void upload_rows(ImageDoc& document, const ImageGrowth& growth, const StepDeadline& deadline) {
    const std::uint32_t band_rows = rows_for_pixels(growth.width, IMAGE_UPLOAD_BAND_PIXELS);
    while (document.rows_shown < growth.rows_decoded) {
        const std::uint32_t count = std::min(band_rows, growth.rows_decoded - document.rows_shown);
        update_tiled_rows(document.texture, growth.pixels, document.rows_shown, count);
        document.rows_shown += count;
        if (deadline.passed()) return;
    }
}

// Every row is up and the worker has returned: the full picture becomes the document's.
void finish(ImageDoc& document) {
    ImageGrowth& growth = *document.growth;
    growth.feed.reset();  // only joins the thread, whose work has returned
    document.image = std::move(*growth.picture);
    document.preview = TiledTexture{};
    document.growth.reset();
}

}  // namespace

Result<bool> grow_image_document(ImageDoc& document, TextureStore&, double seconds) {
    if (!document.growth) return false;
    ImageGrowth& growth = *document.growth;
    const StepDeadline deadline(seconds);
    for (;;) {
        take_in(growth);
        if (!growth.failure.empty()) return Result<bool>::failure(growth.failure);
        upload_rows(document, growth, deadline);
        if (growth.feed->drained()) {
            if (document.rows_shown == growth.height) {
                finish(document);
                return false;
            }
            if (growth.rows_decoded < growth.height) return Result<bool>::failure(DECODE_ENDED_EARLY);
        }
        if (deadline.passed()) return true;
        growth.feed->wait(deadline.left());
    }
}

std::optional<WorkProgress> image_growth_progress(const ImageDoc& document) {
    if (!document.growth || !document.growth->shows_progress) return std::nullopt;
    // The load that made the preview showed the first half. Of the second, the file read is
    // one part and the rows on screen the other: a progressive JPEG reads its whole file before
    // its first row, a sequential one reads and makes rows together.
    const ImageGrowth& growth = *document.growth;
    const std::uint64_t quarter = WORK_UNITS / 4;
    const std::uint64_t read = growth.feed->signal().done() / 4;
    const std::uint64_t shown = growth.height == 0 ? 0 : quarter * document.rows_shown / growth.height;
    return WorkProgress{LOADING_PROGRESS, 2 * quarter + read + shown, WORK_UNITS, WorkUnit::Fraction};
}

void stop_image_growth(ImageDoc& document) {
    if (document.growth) document.growth->feed->cancel();
}

#pragma once
// A big picture shown before it is decoded whole. The loader hands over the document with what
// it could make quickly (a JPEG's reduced decode, or for a PNG only its size) and a worker
// thread of the document's own decodes the full picture a band of rows at a time into a buffer
// it shares with the GUI thread, handing over how many rows from the top are finished. Between
// frames the GUI thread uploads those rows into the full-size texture (only the tiles they lie
// on) and the view draws them over the preview; once every row is up, the full picture becomes
// the document's `image` and the preview goes: the document is then what a whole decode gives,
// and the view's zoom, pan and rotation never moved.
//
// The worker owns its inputs (its file handle, its decoder) and writes only rows not yet handed
// over; the GUI thread reads only rows handed over, after the feed's lock. Destroying the
// document stops the worker at its next read or band and waits for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codec/byte_source.h"
#include "codec/pixel_image.h"
#include "core/result.h"
#include "core/work_signal.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"
#include "viewer/tool_work.h"

// The worker hands over rows about this many pixels at a time, and the GUI thread uploads
// about this many pixels between two looks at its frame's deadline.
inline constexpr std::uint32_t IMAGE_GROWTH_BAND_PIXELS = 256 * 1024;
inline constexpr std::uint32_t IMAGE_UPLOAD_BAND_PIXELS = 1024 * 1024;

// Rows a band of about `pixels` pixels holds for a picture `width` wide: at least one.
std::uint32_t rows_for_pixels(std::uint32_t width, std::uint32_t pixels);

// Called on the worker before it decodes anything (rows 0) and after each band it hands over,
// with the rows handed over so far. Tests hold the worker there; it must return once `signal`
// is cancelled.
using GrowthPause = std::function<void(std::uint32_t rows, const WorkSignal& signal)>;

// Called by a row reader after each band, with the rows finished so far.
using RowsDone = std::function<void(std::uint32_t rows)>;

// What the worker runs: makes `picture` (the whole picture's size, its flags as a whole decode
// sets them) before its first band, fills it a band of `band_rows` rows at a time from the top
// (read_bands) and calls `done` after each band; the pixels never move once made. `pass`
// follows the file read and stops it.
using RowReader =
    std::function<Status(PixelImage& picture, std::uint32_t band_rows, const WorkPass& pass, const RowsDone& done)>;

struct GrowthStart {
    std::uint32_t width = 0;  // of the whole picture
    std::uint32_t height = 0;
    std::uint32_t band_rows = 0;  // 0: about IMAGE_GROWTH_BAND_PIXELS
    bool shows_progress = false;  // the notice shows how far it is (the view shows a preview meanwhile)
    GrowthPause pause;
};

// Starts `read` on a worker thread of its own.
std::unique_ptr<ImageGrowth, ImageGrowthEnd> start_image_growth(const GrowthStart& start, RowReader read);

// Fills the rows of `picture`, made by reserve_rgba, from the first not yet there down to
// `end_row`, a band at a time with `read_band` (the next `count` rows, `stride` bytes apart):
// its pixels grow band by band, each band premultiplied, `done` called after it. Stops between
// bands once `pass` is cancelled.
using BandReader = std::function<Status(std::uint8_t* first_row, std::size_t stride, std::uint32_t count)>;
Status read_bands(PixelImage& picture, std::uint32_t end_row, std::uint32_t band_rows, const WorkPass& pass,
                  const BandReader& read_band, const RowsDone& done);

// What a decode stopped between bands fails with.
inline constexpr const char* IMAGE_DECODE_STOPPED = "Image decoding failed: the decode was stopped";

// On the GUI thread, before the document is first shown: the full-size texture (no pixels
// yet) and the preview's.
void attach_growing_image(ImageDoc& document, TextureStore& textures);

// On the GUI thread: takes in the rows the worker finished and uploads them, for about
// `seconds` (at least one band however short; infinite: until the picture is whole). True while
// it goes on, false once the picture is whole (and for a document that does not grow); a
// failure says why the picture could not be read whole.
Result<bool> grow_image_document(ImageDoc& document, TextureStore& textures, double seconds);

// Where the full decode stands, for a document whose view shows a preview meanwhile; none when
// the rows themselves show it.
std::optional<WorkProgress> image_growth_progress(const ImageDoc& document);

// Another file is being opened: the worker stops; the document stays as far as it came.
void stop_image_growth(ImageDoc& document);

#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.h"
#include "core/work_signal.h"
#include "toolkit/texture_store.h"
#include "viewer/img/image_doc.h"
#include "viewer/img/image_growth.h"

// The view a JPEG's preview is made for, in points: the window's size when it opens. The load
// runs before its picture is shown and cannot know the view it will get; a larger window sees
// the preview a little soft for the moment the full decode takes.
inline constexpr std::uint32_t PREVIEW_VIEW_WIDTH = 900;
inline constexpr std::uint32_t PREVIEW_VIEW_HEIGHT = 700;

// Pictures of up to this many pixels are decoded whole before they are first shown, which
// takes about a frame or two; larger JPEGs and PNGs are shown first and go on decoding.
inline constexpr std::uint64_t IMAGE_GROW_ABOVE_PIXELS = 4u * 1024 * 1024;

// A progressive JPEG's preview is made beside its full decode while one decoder's coefficients
// take at most this much (those of a 170-megapixel photo with chroma at half size, or of an
// 85-megapixel one with full-size chroma); past it, one after the other.
inline constexpr std::uint64_t PREVIEW_BESIDE_COEFFICIENT_BYTES = 512ull * 1024 * 1024;

struct ImageLoadOptions {
    std::uint32_t view_width = PREVIEW_VIEW_WIDTH;
    std::uint32_t view_height = PREVIEW_VIEW_HEIGHT;
    std::uint64_t grow_above_pixels = IMAGE_GROW_ABOVE_PIXELS;
    std::uint64_t preview_beside_coefficient_bytes = PREVIEW_BESIDE_COEFFICIENT_BYTES;
    std::uint32_t band_rows = 0;  // the worker's hand-overs; 0: about IMAGE_GROWTH_BAND_PIXELS
    GrowthPause pause;            // tests hold the worker with it
};

// How much a JPEG's preview is reduced: the largest of 8, 4 and 2 at which the picture fitted
// into the view still has a preview pixel for every point of it; 1 when even half size would
// be softer than that (the picture is then little larger than the view and decoded whole).
unsigned jpeg_preview_scale(std::uint32_t width, std::uint32_t height, std::uint32_t view_width, std::uint32_t view_height);

// Reads the image (codec chosen by its signature, else by its extension), premultiplied,
// without touching the GPU: safe on a load's worker thread. A big JPEG or PNG comes back
// before it is decoded whole, its full decode running on (image_growth.h): a JPEG with a
// reduced preview decoded here, a PNG that is not interlaced with no pixels yet. `pass`
// follows what is read here. A failure is the codec layer's message.
Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass);
Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass,
                                     const ImageLoadOptions& options);

// On the GUI thread, before the picture is first shown: uploads it as texture "img", in tiles
// when it exceeds the GPU's largest texture (for a picture still decoding: makes them, and
// uploads its preview).
void attach_image_document(ImageDoc& document, TextureStore& textures);

// All at once, and decoded to the end: what is shown once a load has finished.
Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures,
                                     const ImageLoadOptions& options = {});

#include "viewer/img/image_loader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "codec/image_decoders.h"
#include "codec/jpeg_decoder.h"
#include "codec/png_decoder.h"
#include "codec/premultiply.h"
#include "platform/platform.h"
#include "viewer/img/picture.h"
#include "viewer/img/row_readers.h"

namespace {

using Loaded = Result<ImageDoc>;

Loaded whole_document(Result<PixelImage> decoded) {
    if (!decoded) return Loaded::failure(decoded.error());
    ImageDoc document;
    document.image = premultiply(std::move(decoded.value()));
    document.display_width = static_cast<float>(document.image.width);
    document.display_height = static_cast<float>(document.image.height);
    return document;
}

// Shown first with `first` (a preview, or no pixels), the whole picture to come from `growth`.
ImageDoc growing_document(PixelImage first, std::unique_ptr<ImageGrowth, ImageGrowthEnd> growth, std::uint32_t width,
                          std::uint32_t height) {
    ImageDoc document;
    document.image = std::move(first);
    document.growth = std::move(growth);
    document.display_width = static_cast<float>(width);
    document.display_height = static_cast<float>(height);
    return document;
}

bool worth_growing(std::uint32_t width, std::uint32_t height, const ImageLoadOptions& options) {
    return std::uint64_t{width} * height > options.grow_above_pixels;
}

GrowthStart growth_start(std::uint32_t width, std::uint32_t height, const ImageLoadOptions& options, bool shows_progress) {
    return GrowthStart{width, height, options.band_rows, shows_progress, options.pause};
}

// A big JPEG is shown first from libjpeg's reduced decode (a progressive one from its first
// scans), made here while the full decode runs beside it on the document's worker. The full
// decode's own handles on the file are opened now, a sequential file's two (row_readers.h).
Loaded read_jpeg(const std::filesystem::path& path, ByteSource& bytes, const ImageLoadOptions& options) {
    auto opened = JpegRowDecoder::open(bytes);
    if (!opened) return Loaded::failure(opened.error());
    const std::uint32_t width = opened.value().width(), height = opened.value().height();
    const bool progressive = opened.value().progressive();
    const unsigned scale =
        worth_growing(width, height, options) ? jpeg_preview_scale(width, height, options.view_width, options.view_height) : 1;
    using Opened = Result<std::unique_ptr<FileSource>>;
    auto top = scale > 1 ? FileSource::open(path) : Opened::failure("");
    if (!top) return whole_document(read_jpeg_image(opened.value(), 1));
    auto bottom = progressive ? Opened::failure("") : FileSource::open(path);
    std::shared_ptr<FileSource> second = bottom ? std::move(bottom).value() : nullptr;
    const auto start_full = [&] {
        return start_image_growth(growth_start(width, height, options, true),
                                  jpeg_full_rows(std::move(top).value(), std::move(second), width, height));
    };
    // Two progressive decoders hold their coefficients at once: past a bound the full decode
    // waits until the preview's have gone.
    const bool beside = !progressive || opened.value().coefficient_bytes() <= options.preview_beside_coefficient_bytes;
    auto growth = beside ? start_full() : nullptr;
    Result<PixelImage> preview = [&] {
        JpegRowDecoder decoder = std::move(opened).value();
        return progressive ? read_jpeg_first_scans(decoder) : read_jpeg_image(decoder, scale);
    }();
    if (!preview) return Loaded::failure(preview.error());
    if (!growth) growth = start_full();
    return growing_document(premultiply(std::move(preview).value()), std::move(growth), width, height);
}

// A big PNG is shown at once with no rows, which come as the worker decodes them. Interlaced
// rows come in seven passes over the whole picture, so such a file is decoded whole first.
Loaded read_png(std::shared_ptr<FileSource> file, ByteSource& bytes, const ImageLoadOptions& options) {
    auto opened = PngRowDecoder::open(bytes);
    if (!opened) return Loaded::failure(opened.error());
    PngRowDecoder& decoder = opened.value();
    const std::uint32_t width = decoder.width(), height = decoder.height();
    if (decoder.interlaced() || !worth_growing(width, height, options)) return whole_document(read_png_image(decoder));
    PixelImage none;
    none.has_alpha = decoder.has_alpha();
    none.premultiplied = true;
    auto growth = start_image_growth(growth_start(width, height, options, false),
                                     png_rows(std::move(file), std::make_shared<PngRowDecoder>(std::move(decoder))));
    return growing_document(std::move(none), std::move(growth), width, height);
}

}  // namespace

unsigned jpeg_preview_scale(std::uint32_t width, std::uint32_t height, std::uint32_t view_width, std::uint32_t view_height) {
    if (width == 0 || height == 0) return 1;
    // Fitted, a picture pixel takes `fit` points, a pixel of the preview at 1 / scale `scale * fit`.
    const double fit = std::min(static_cast<double>(view_width) / width, static_cast<double>(view_height) / height);
    for (const unsigned scale : {8u, 4u, 2u})
        if (scale * fit <= 1.0) return scale;
    return 1;
}

Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass) {
    return read_image_document(path, pass, ImageLoadOptions{});
}

Result<ImageDoc> read_image_document(const std::filesystem::path& path, const WorkPass& pass,
                                     const ImageLoadOptions& options) {
    auto opened = FileSource::open(path);
    if (!opened) return Loaded::failure(opened.error());
    const std::shared_ptr<FileSource> file(std::move(opened).value());
    WatchedSource bytes(*file, pass);
    const auto format = image_file_format(bytes, path);
    if (!format) return Loaded::failure(format.error());
    // A big JPEG's preview is the first half of what its user waits for, its full decode the
    // second (image_growth_progress); a small one is whole before any progress shows.
    WatchedSource half(*file, pass.part(0, 1, 2));
    Loaded document = format.value() == ImageFormat::Jpeg  ? read_jpeg(path, half, options)
                      : format.value() == ImageFormat::Png ? read_png(file, bytes, options)
                                                           : whole_document(decode_image(bytes, format.value()));
    if (!document) return document;
    document.value().path = path;
    document.value().file_size = platform::file_size(path).value_or(0);
    return document;
}

void attach_image_document(ImageDoc& document, TextureStore& textures) {
    if (document.growth)
        attach_growing_image(document, textures);
    else
        set_displayed_picture(document, textures, document.image);
}

Result<ImageDoc> load_image_document(const std::filesystem::path& path, TextureStore& textures,
                                     const ImageLoadOptions& options) {
    auto document = read_image_document(path, WorkPass{}, options);
    if (!document) return document;
    attach_image_document(document.value(), textures);
    const Result<bool> grown = grow_image_document(document.value(), textures, HUGE_VAL);
    if (!grown) return Loaded::failure(grown.error());
    return document;
}

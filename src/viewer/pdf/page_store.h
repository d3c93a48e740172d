#pragma once
// Compact storage of rendered pages (zstd, lossless).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "codec/pixel_image.h"
#include "core/result.h"
#include "viewer/pdf/pdf_doc.h"

// Packs page after page with one reused compression context.
class PagePacker {
public:
    PagePacker();
    ~PagePacker();
    PagePacker(const PagePacker&) = delete;
    PagePacker& operator=(const PagePacker&) = delete;

    // The pixels packed, or none when they would take more than `max_bytes` packed. The
    // packed bytes are written as they come, so a page that does not pack never holds more
    // than `max_bytes` besides its pixels.
    Result<std::optional<PackedPage>> pack(const PixelImage& image,
                                           std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The page's pixels again, exactly as packed (premultiplied).
Result<PixelImage> unpack_page(const PackedPage& page);

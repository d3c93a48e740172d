#include "viewer/pdf/page_store.h"

#include <zstd.h>

#include "viewer/img/codec/quarter_turn.h"

namespace {

// Level 1 is the fastest; rendered pages are mostly flat colour, which it already squeezes
// to a few percent, and loading stays bound by rendering rather than packing.
constexpr int PACK_LEVEL = 1;

}  // namespace

struct PagePacker::Context {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::vector<std::uint8_t> scratch;  // reused: a fresh 11 MB buffer per page costs page faults
    ~Context() { ZSTD_freeCCtx(context); }
};

PagePacker::PagePacker() : context_(std::make_unique<Context>()) {}
PagePacker::~PagePacker() = default;

Result<PackedPage> PagePacker::pack(const PixelImage& image) {
    if (context_->context == nullptr) return Result<PackedPage>::failure("zstd: out of memory");
    PackedPage page;
    page.width = image.width;
    page.height = image.height;
    std::vector<std::uint8_t>& scratch = context_->scratch;
    scratch.resize(ZSTD_compressBound(image.pixels.size()));
    const std::size_t size = ZSTD_compressCCtx(context_->context, scratch.data(), scratch.size(), image.pixels.data(),
                                               image.pixels.size(), PACK_LEVEL);
    if (ZSTD_isError(size)) return Result<PackedPage>::failure(std::string("zstd: ") + ZSTD_getErrorName(size));
    page.data.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(size));
    return page;
}

Result<PixelImage> unpack_page(const PackedPage& page) {
    PixelImage image;
    image.width = page.width;
    image.height = page.height;
    image.pixels.resize(static_cast<std::size_t>(page.width) * page.height * 4);
    const std::size_t size =
        ZSTD_decompress(image.pixels.data(), image.pixels.size(), page.data.data(), page.data.size());
    if (ZSTD_isError(size)) return Result<PixelImage>::failure(std::string("zstd: ") + ZSTD_getErrorName(size));
    if (size != image.pixels.size()) return Result<PixelImage>::failure("zstd: page data is truncated");
    return image;
}

PixelImage rotate_page_image(PixelImage image, std::uint16_t degrees) {
    const unsigned turn = degrees % 360u;
    if (turn != 90 && turn != 180 && turn != 270) return image;
    TurnedPixels turned = quarter_turn(image.pixels.data(), image.width, image.height, degrees);
    return PixelImage{turned.width, turned.height, std::move(turned.pixels)};
}

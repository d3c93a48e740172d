#include "viewer/pdf/page_store.h"

#include <zstd.h>

#include <algorithm>

namespace {

// Level 1 is the fastest; rendered pages are mostly flat colour, which it already squeezes
// to a few percent, and loading stays bound by rendering rather than packing.
constexpr int PACK_LEVEL = 1;

}  // namespace

// Packed bytes come out this much at a time: a buffer as large as the page would double the
// peak for the tallest pages.
constexpr std::size_t PACK_CHUNK = std::size_t{1} << 20;

struct PagePacker::Context {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    std::vector<std::uint8_t> chunk;  // reused from page to page
    ~Context() { ZSTD_freeCCtx(context); }
};

PagePacker::PagePacker() : context_(std::make_unique<Context>()) {}
PagePacker::~PagePacker() = default;

Result<std::optional<PackedPage>> PagePacker::pack(const PixelImage& image, std::uint64_t max_bytes) {
    using Packed = Result<std::optional<PackedPage>>;
    ZSTD_CCtx* context = context_->context;
    if (context == nullptr) return Packed::failure("zstd: out of memory");
    const auto zstd_failure = [](std::size_t code) { return Packed::failure(std::string("zstd: ") + ZSTD_getErrorName(code)); };
    for (const std::size_t code : {ZSTD_CCtx_reset(context, ZSTD_reset_session_only),
                                   ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, PACK_LEVEL),
                                   ZSTD_CCtx_setPledgedSrcSize(context, image.pixels.size())})
        if (ZSTD_isError(code)) return zstd_failure(code);

    PackedPage page;
    page.width = image.width;
    page.height = image.height;
    std::vector<std::uint8_t>& chunk = context_->chunk;
    chunk.resize(PACK_CHUNK);
    ZSTD_inBuffer input{image.pixels.data(), image.pixels.size(), 0};
    for (;;) {
        ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
        const std::size_t left = ZSTD_compressStream2(context, &output, &input, ZSTD_e_end);
        if (ZSTD_isError(left)) return zstd_failure(left);
        if (output.pos > max_bytes - std::min<std::uint64_t>(max_bytes, page.data.size())) return std::optional<PackedPage>();
        page.data.insert(page.data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(output.pos));
        if (left == 0) break;
    }
    page.data.shrink_to_fit();
    return std::optional<PackedPage>(std::move(page));
}

Result<PixelImage> unpack_page(const PackedPage& page) {
    PixelImage image;
    image.width = page.width;
    image.height = page.height;
    image.premultiplied = true;
    image.has_alpha = true;
    image.pixels.resize(static_cast<std::size_t>(page.width) * page.height * 4);
    const std::size_t size =
        ZSTD_decompress(image.pixels.data(), image.pixels.size(), page.data.data(), page.data.size());
    if (ZSTD_isError(size)) return Result<PixelImage>::failure(std::string("zstd: ") + ZSTD_getErrorName(size));
    if (size != image.pixels.size()) return Result<PixelImage>::failure("zstd: page data is truncated");
    return image;
}

// ICO: the directory's largest entry, stored either as a PNG or as a DIB with its AND mask.

#include <vector>

#include "codec/bmp_decoder.h"
#include "codec/image_decoders.h"

namespace {

using Decoded = Result<PixelImage>;

Decoded ico_failure(const std::string& why) { return Decoded::failure("ICO decoding failed: " + why); }


struct Entry {
    std::uint32_t width;   // 0 in the directory means 256
    std::uint32_t height;
    std::uint16_t bits;
    std::uint32_t size;
    std::uint32_t offset;
};

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

Result<PixelImage> decode_ico(ByteSource& source) {
    std::uint8_t header[6];
    if (!source.read_exact(header, sizeof header) || le16(header) != 0 || (le16(header + 2) != 1 && le16(header + 2) != 2))
        return ico_failure("the file is not an icon");
    const unsigned count = le16(header + 4);
    if (count == 0) return ico_failure("the icon holds no images");

    std::vector<std::uint8_t> directory(std::size_t{count} * 16);
    if (!source.read_exact(directory.data(), directory.size())) return ico_failure("the directory is truncated");

    // Largest by area, then by colour depth; the first such entry wins.
    std::optional<Entry> best;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* raw = directory.data() + std::size_t{i} * 16;
        const Entry entry{raw[0] == 0 ? 256u : raw[0], raw[1] == 0 ? 256u : raw[1], le16(raw + 6), le32(raw + 8), le32(raw + 12)};
        if (entry.size == 0) continue;
        const auto area = std::uint64_t{entry.width} * entry.height;
        const bool better = !best || area > std::uint64_t{best->width} * best->height ||
                            (area == std::uint64_t{best->width} * best->height && entry.bits > best->bits);
        if (better) best = entry;
    }
    if (!best) return ico_failure("the icon holds no images");
    if (best->offset >= source.size() || best->size > source.size() - best->offset)
        return ico_failure("an image lies past the end of the file");
    if (!source.seek(best->offset)) return ico_failure("an image lies past the end of the file");

    // The entry is read whole (PNG and DIB decoders work from memory); its size is bounded by the file.
    std::vector<std::uint8_t> bytes(best->size);
    if (!source.read_exact(bytes.data(), bytes.size())) return ico_failure("an image is truncated");
    MemorySource entry_source(bytes.data(), bytes.size());
    const bool png = bytes.size() >= sizeof PNG_SIGNATURE &&
                     std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin());
    auto image = png ? decode_png(entry_source) : decode_icon_dib(entry_source);
    if (!image) return ico_failure(image.error());
    image.value().has_alpha = true;
    return image;
}

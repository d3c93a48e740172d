/*
 * Decodes an uncompressed or run-length coded DIB into an image with four bytes per pixel.
 * decode_bmp checks the file header first, decode_icon_dib has none to check, and both end in
 * decode_dib. There the header, the colour masks and the palette are read in that order, because
 * each step continues where the source stands. They fill one Header, which the pixel readers then
 * use for sides, channels and colours. An icon's AND mask, when needed, is read last, straight
 * after the pixels. Failures travel up as texts in Result or Status.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codec/bmp_decoder.h"
#include "codec/image_decoders.h"

namespace {

using Decoded = Result<PixelImage>;

Decoded bmp_failure(const char* why) { return Decoded::failure(std::string("BMP decoding failed: ") + why); }

std::int32_t s32(const std::uint8_t* p) { return static_cast<std::int32_t>(le32(p)); }

// The values as Windows headers store them. OS/2 2.x headers give 3 and 4 other meanings, which
// read_geometry turns away before these names are applied.
enum Compression : std::uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3, JPEG = 4, PNG = 5, ALPHABITFIELDS = 6 };

// One channel of a bit-field layout: where it sits and how to widen it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t max = 0;  // mask >> shift

    // Counts the zero bits below the mask, so that max is the largest value the channel can hold:
    // 0x03E0 gives shift 5 and max 31. A zero mask returns early because the loop would find no
    // set bit; its max of 0 marks an absent channel.
    static Channel from_mask(std::uint32_t mask) {
        Channel channel;
        channel.mask = mask;
        if (mask == 0) return channel;
        while (((mask >> channel.shift) & 1u) == 0) ++channel.shift;
        channel.max = mask >> channel.shift;
        return channel;
    }
    std::uint8_t extract(std::uint32_t value) const {
        if (max == 0) return 0;
        // Held in 64 bits because a wide mask times 255 would overflow 32.
        const std::uint64_t raw = (value & mask) >> shift;
        // Scales to 0..255, with half of max added to round to nearest. For max 31, a raw 16 gives
        // (4080 + 15) / 31 = 132, and 31 gives exactly 255.
        return static_cast<std::uint8_t>((raw * 255 + max / 2) / max);
    }
};

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // of the colour pixels (for an icon without the mask half)
    bool top_down = false;
    unsigned bits = 0;
    std::uint32_t compression = RGB;
    std::array<Channel, 4> channels{};  // R, G, B, A
    bool use_alpha = false;
    std::vector<std::array<std::uint8_t, 4>> palette;  // RGBA
};

// The DIB header as stored, zero-padded to the largest kind (V5, 124 bytes).
struct RawHeader {
    std::uint8_t bytes[124] = {};
    std::uint32_t size = 0;
    bool core() const { return size == 12; }  // OS/2 1.x: 16-bit sides, 3-byte palette entries
};

Result<RawHeader> read_raw_header(ByteSource& source) {
    using Read = Result<RawHeader>;
    // Bytes beyond a short header stay zero, but readers of later fields still test `size`, since
    // zero can be a meaningful value.
    RawHeader raw;
    if (!source.read_exact(raw.bytes, 4)) return Read::failure("BMP decoding failed: the header is truncated");
    raw.size = le32(raw.bytes);
    // The upper bound also keeps the next read inside `bytes`. Accepted sizes are 12, 16 and 40 to
    // 124.
    if (!raw.core() && raw.size != 16 && !(raw.size >= 40 && raw.size <= sizeof raw.bytes))
        return Read::failure("BMP decoding failed: unknown header size " + std::to_string(raw.size));
    if (!source.read_exact(raw.bytes + 4, raw.size - 4)) return Read::failure("BMP decoding failed: the header is truncated");
    return raw;
}

// Sides, row order, bit depth and compression.
Status read_geometry(const RawHeader& raw, bool icon, Header& header) {
    const std::uint8_t* head = raw.bytes;
    // 64 bits wide so that the most negative 32-bit height can be negated without overflow.
    std::int64_t width = 0, height = 0;
    // The plane count (often wrong in the wild) is never needed to decode.
    if (raw.core()) {
        width = le16(head + 4);
        height = le16(head + 6);
        header.bits = le16(head + 10);
    } else {
        width = s32(head + 4);
        height = s32(head + 8);
        header.bits = le16(head + 14);
        header.compression = raw.size >= 20 ? le32(head + 16) : RGB;
    }
    // Must precede the JPEG test, because 4 in these headers means RLE24 and would otherwise get
    // the wrong message.
    const bool os2_v2 = raw.size == 16 || raw.size == 64;
    if (os2_v2 && (header.compression == 3 || header.compression == 4))
        return Status::failure("BMP decoding failed: OS/2 Huffman and RLE24 compression are not supported");
    if (header.compression == JPEG || header.compression == PNG)
        return Status::failure("BMP decoding failed: embedded JPEG or PNG data is not supported");
    if (header.compression > ALPHABITFIELDS) return Status::failure("BMP decoding failed: unknown compression");

    if (height < 0) {
        header.top_down = true;
        height = -height;  // s32 min turns into 2^31, refused just below
    }
    // An icon of 32 rows stores 64 here; from now on height counts colour rows only.
    if (icon) height /= 2;  // the AND mask shares the height field
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return Status::failure("BMP decoding failed: invalid image size");
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    return success();
}

bool uses_bitfields(const Header& header) {
    return header.compression == BITFIELDS || header.compression == ALPHABITFIELDS;
}

// The bit depth is one we decode and suits the compression.
Status check_bits(const Header& header) {
    const unsigned bits = header.bits;
    const bool bits_ok = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Later code relies on this list: convert_row divides 8 by the depth for palette images and
    // treats whatever is not 1 to 8 or 24 as 16 or 32 bits.
    if (!bits_ok) return Status::failure("BMP decoding failed: unsupported bit depth " + std::to_string(bits));
    if (header.compression == RLE8 && bits != 8) return Status::failure("BMP decoding failed: RLE8 needs 8 bits per pixel");
    if (header.compression == RLE4 && bits != 4) return Status::failure("BMP decoding failed: RLE4 needs 4 bits per pixel");
    if ((header.compression == RLE8 || header.compression == RLE4) && header.top_down)
        return Status::failure("BMP decoding failed: compressed images cannot be stored top-down");
    if (uses_bitfields(header) && bits != 16 && bits != 32)
        return Status::failure("BMP decoding failed: bit fields need 16 or 32 bits");
    return success();
}

// The channel layout of 16- and 32-bit pixels (24 bits use it too): masks inside V2+ headers
// or right after a 40-byte header, else the format's defaults.
Status read_masks(ByteSource& source, const RawHeader& raw, bool icon, Header& header) {
    const std::uint8_t* head = raw.bytes;
    const unsigned bits = header.bits;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (uses_bitfields(header)) {
        // From 52 bytes on, the header itself holds the masks at offset 40, with alpha at 52 when
        // it has 56 bytes or more. Shorter headers are followed by separate masks, and these must
        // be consumed here, or read_palette and an icon's pixels would start at the wrong byte.
        if (raw.size >= 52) {
            for (int i = 0; i < 3; ++i) masks[i] = le32(head + 40 + 4 * i);
            if (raw.size >= 56) masks[3] = le32(head + 52);
        } else {
            const int count = header.compression == ALPHABITFIELDS ? 4 : 3;
            std::uint8_t extra[16];
            if (!source.read_exact(extra, static_cast<std::size_t>(4 * count)))
                return Status::failure("BMP decoding failed: the colour masks are truncated");
            for (int i = 0; i < count; ++i) masks[i] = le32(extra + 4 * i);
        }
    } else if (bits == 16) {
        // Five bits per channel, with the top bit unused.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 24 || bits == 32) {
        masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
        // A V3+ header may name an alpha mask for plain 32-bit pixels; icons always have one.
        if (bits == 32 && raw.size >= 56 && le32(head + 52) != 0) masks[3] = le32(head + 52);
        if (bits == 32 && icon) masks[3] = 0xFF000000;
    }
    // A 16-bit pixel has no higher bits, so mask bits up there would only raise max and darken the
    // channel.
    if (bits == 16)
        for (auto& mask : masks) mask &= 0xFFFF;
    for (int i = 0; i < 4; ++i) header.channels[static_cast<std::size_t>(i)] = Channel::from_mask(masks[i]);
    // Without an alpha mask convert_row writes 255, rather than the 0 that an absent channel
    // extracts to.
    header.use_alpha = masks[3] != 0;
    return success();
}

// The colour table after the header, for 1 to 8 bits a pixel. A short table is padded with
// opaque black.
Status read_palette(ByteSource& source, const RawHeader& raw, Header& header) {
    const unsigned bits = header.bits;
    if (bits > 8) return success();
    const std::uint32_t colours_used = raw.core() ? 0 : (raw.size >= 36 ? le32(raw.bytes + 32) : 0);
    const std::uint32_t full = 1u << bits;
    // Zero means a full table, and a larger claim is cut to the full size, so at most 256 entries
    // are allocated. At 4 bits, 0 and 300 both give 16, while 10 stays 10.
    const std::uint32_t count = colours_used == 0 || colours_used > full ? full : colours_used;
    const std::size_t entry = raw.core() ? 3 : 4;
    std::vector<std::uint8_t> table(count * entry);
    const std::size_t got = source.read(table.data(), table.size());
    // One complete entry is enough to go on; a partly read last entry is dropped by the division
    // below.
    if (got < entry) return Status::failure("BMP decoding failed: the colour table is truncated");
    // Sized for the depth, not for the stored count, so every index the pixel data can form lies
    // inside the palette.
    header.palette.assign(full, {0, 0, 0, 255});
    // Entries are stored blue, green, red. The fourth byte of the longer entries is ignored, and
    // alpha is always 255.
    for (std::size_t i = 0; i < got / entry; ++i)
        header.palette[i] = {table[i * entry + 2], table[i * entry + 1], table[i * entry], 255};
    return success();
}

// Reads the DIB header that starts at the source's position and the palette after it.
Result<Header> read_dib_header(ByteSource& source, bool icon) {
    using Read = Result<Header>;
    auto raw = read_raw_header(source);
    if (!raw) return Read::failure(raw.error());
    Header header;
    // The order matters: check_bits needs the depth and compression set here, and must pass before
    // read_palette shifts by the depth.
    if (Status read = read_geometry(raw.value(), icon, header); !read) return Read::failure(read.error());
    if (Status fits = check_bits(header); !fits) return Read::failure(fits.error());
    if (Status read = read_masks(source, raw.value(), icon, header); !read) return Read::failure(read.error());
    if (Status read = read_palette(source, raw.value(), header); !read) return Read::failure(read.error());
    return header;
}

// Row length in bytes of uncompressed pixels: padded to 4 bytes.
std::uint64_t row_bytes(std::uint32_t width, unsigned bits) { return ((std::uint64_t{width} * bits + 31) / 32) * 4; }

void put(std::uint8_t* p, const std::array<std::uint8_t, 4>& colour) { std::memcpy(p, colour.data(), 4); }

// Turns one stored row into RGBA. `in` must hold row_bytes(width, bits) bytes and `out` four bytes
// per pixel.
void convert_row(const Header& header, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t width = header.width;
    switch (header.bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const unsigned bits = header.bits;
            const unsigned per_byte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned byte = in[x / per_byte];
                // The leftmost pixel sits in the highest bits. At 2 bits, x = 5 reads byte 1 with
                // shift 8 - 2 * 2 = 4.
                const unsigned shift = 8 - bits * (x % per_byte + 1);
                put(out + std::size_t{x} * 4, header.palette[(byte >> shift) & mask]);
            }
            return;
        }
        case 24:
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = in + std::size_t{x} * 3;
                std::uint8_t* o = out + std::size_t{x} * 4;
                // Stored as blue, green, red. The channel masks are not consulted at this depth.
                o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255;
            }
            return;
        default: {
            const bool wide = header.bits == 32;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t value = wide ? le32(in + std::size_t{x} * 4) : le16(in + std::size_t{x} * 2);
                std::uint8_t* o = out + std::size_t{x} * 4;
                o[0] = header.channels[0].extract(value);
                o[1] = header.channels[1].extract(value);
                o[2] = header.channels[2].extract(value);
                o[3] = header.use_alpha ? header.channels[3].extract(value) : 255;
            }
        }
    }
}

std::uint8_t* row_pointer(PixelImage& image, const Header& header, std::uint32_t stored_row) {
    // Bottom-up files store the lowest row first: with height 3, stored row 0 lands on y = 2.
    const std::uint32_t y = header.top_down ? stored_row : header.height - 1 - stored_row;
    return image.pixels.data() + std::size_t{y} * image.width * 4;
}

Status read_uncompressed(ByteSource& source, const Header& header, PixelImage& image) {
    const std::uint64_t stride = row_bytes(header.width, header.bits);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (std::uint32_t r = 0; r < header.height; ++r) {
        // The row buffer includes the padding, so each read ends at the start of the next stored
        // row.
        if (!source.read_exact(row.data(), row.size())) return Status::failure("BMP decoding failed: the pixel data is truncated");
        convert_row(header, row.data(), row_pointer(image, header, r));
    }
    return success();
}

// RLE pixels not painted (skipped by a delta or an early end) stay transparent.
Status read_rle(ByteSource& source, const Header& header, PixelImage& image) {
    const bool four = header.compression == RLE4;
    // x may pass the width and row may pass the height after a delta. Pixels beyond the right edge
    // are dropped, not wrapped; only an end of line or a delta changes the row.
    std::uint32_t x = 0, row = 0;
    const auto paint = [&](unsigned index) {
        if (x < header.width && row < header.height) put(row_pointer(image, header, row) + std::size_t{x} * 4, header.palette[index]);
        ++x;
    };
    std::uint8_t pair[2];
    std::uint8_t literal[256];
    while (row < header.height) {
        if (!source.read_exact(pair, 2)) return Status::failure("BMP decoding failed: the compressed data is truncated");
        // A run repeats its second byte. In RLE4 that byte holds two colours used in turn: 05 12
        // paints 1, 2, 1, 2, 1.
        if (pair[0] > 0) {
            const unsigned count = pair[0];
            for (unsigned i = 0; i < count && x < header.width; ++i)
                paint(four ? ((i % 2 == 0) ? pair[1] >> 4 : pair[1] & 0x0F) : pair[1]);
            continue;
        }
        switch (pair[1]) {
            case 0:  // end of line
                x = 0;
                ++row;
                break;
            case 1:  // end of bitmap
                // An early end counts as success, as does filling the last row without this
                // marker.
                return success();
            case 2: {
                std::uint8_t delta[2];
                if (!source.read_exact(delta, 2)) return Status::failure("BMP decoding failed: the compressed data is truncated");
                // Both distances are unsigned, so a delta moves only right and towards later
                // stored rows.
                x += delta[0];
                row += delta[1];
                break;
            }
            default: {
                const unsigned count = pair[1];
                const unsigned bytes = four ? (count + 1) / 2 : count;
                // For RLE4, 5 pixels take 3 bytes and are padded to 4. The largest count, 255 in
                // RLE8, pads to 256, exactly the size of `literal`.
                const unsigned padded = (bytes + 1) & ~1u;  // literal runs end on a 16-bit boundary
                if (!source.read_exact(literal, padded))
                    return Status::failure("BMP decoding failed: the compressed data is truncated");
                // Stops at the right edge, but the whole run has been read already, so the next
                // pair starts at the right place.
                for (unsigned i = 0; i < count && x < header.width; ++i)
                    paint(four ? ((i % 2 == 0) ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F) : literal[i]);
            }
        }
    }
    return success();
}

// The 1-bit AND mask of an icon: a set bit makes the pixel transparent. Icons missing it
// (seen in the wild) stay opaque.
void apply_and_mask(ByteSource& source, const Header& header, PixelImage& image) {
    const std::uint64_t stride = row_bytes(header.width, 1);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (std::uint32_t r = 0; r < header.height; ++r) {
        // Rows masked before the data ran out keep their transparency.
        if (!source.read_exact(row.data(), row.size())) return;
        std::uint8_t* out = row_pointer(image, header, r);
        for (std::uint32_t x = 0; x < header.width; ++x)
            if ((row[x / 8] >> (7 - x % 8)) & 1) std::memset(out + std::size_t{x} * 4, 0, 4);
    }
}

Decoded decode_dib(ByteSource& source, std::uint64_t pixel_offset, bool icon) {
    auto read = read_dib_header(source, icon);
    if (!read) return Decoded::failure(read.error());
    const Header& header = read.value();
    // The offset counts from the start of the file. The seek passes over any gap or surplus
    // palette entries; an icon's pixels simply follow its palette.
    if (!icon && pixel_offset != 0 && !source.seek(pixel_offset)) return bmp_failure("the pixel data offset lies past the end");
    // Uncompressed rows must all be in the file: a short file claiming a huge size is refused
    // before its pixels are allocated.
    // Decoded as RGB, or RGBA when the pixels carry alpha (or RLE leaves holes).
    const unsigned decoded_bytes = icon || header.use_alpha || header.compression == RLE4 || header.compression == RLE8 ? 4 : 3;
    const Status fits = check_image_size(header.width, header.height, decoded_bytes);  // also bounds the product below
    if (!fits) return Decoded::failure(fits.error());
    const bool rle = header.compression == RLE8 || header.compression == RLE4;
    // Run-length data is exempt, since its stored length does not follow from the image size;
    // read_rle finds truncation as it goes.
    if (!rle && row_bytes(header.width, header.bits) * header.height > source.size() - source.position())
        return bmp_failure("the pixel data is truncated");
    // The zero fill is what leaves pixels skipped by read_rle transparent.
    auto image = allocate_rgba(header.width, header.height, decoded_bytes, 0);
    if (!image) return image;
    image.value().has_alpha = icon || header.use_alpha || header.compression == RLE4 || header.compression == RLE8;
    const Status pixels = rle ? read_rle(source, header, image.value()) : read_uncompressed(source, header, image.value());
    if (!pixels) return Decoded::failure(pixels.error());

    if (icon) {
        // A single non-zero alpha in a 32-bit icon means its alpha channel is in use, and the AND
        // mask is then left unread.
        bool any_alpha = false;
        if (header.bits == 32)
            for (std::size_t i = 3; i < image.value().pixels.size() && !any_alpha; i += 4) any_alpha = image.value().pixels[i] != 0;
        if (!any_alpha) {
            // Old 32-bit icons leave alpha at zero and rely on the mask alone.
            if (header.bits == 32)
                for (std::size_t i = 3; i < image.value().pixels.size(); i += 4) image.value().pixels[i] = 255;
            // Reads from where the pixel reader stopped, so nothing may move the source in
            // between.
            apply_and_mask(source, header, image.value());
        }
    }
    return image;
}

}  // namespace

Result<PixelImage> decode_bmp(ByteSource& source) {
    std::uint8_t file_header[14];
    if (!source.read_exact(file_header, sizeof file_header) || file_header[0] != 'B' || file_header[1] != 'M')
        return bmp_failure("the file is not a BMP image");
    const std::uint32_t pixel_offset = le32(file_header + 10);
    // 26 is the file header plus the smallest DIB header, so no valid file has its pixels earlier.
    // This also rules out 0, which decode_dib takes to mean no seek.
    if (pixel_offset < 14 + 12) return bmp_failure("the pixel data offset points into the header");
    return decode_dib(source, pixel_offset, false);
}

Result<PixelImage> decode_icon_dib(ByteSource& source) { return decode_dib(source, 0, true); }

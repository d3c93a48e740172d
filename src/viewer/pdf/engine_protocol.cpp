/*
 * Turns typed values into length-prefixed little-endian frames and back. FrameWriter leaves room
 * for the length, appends each field and fills the length in at finish(); FrameReader eats a
 * borrowed payload from the front, with take() checking the bounds of each sized read.
 * frame_head() makes the same leading bytes for a payload sent separately, and
 * take_rendered_frame() reads the numbers at the tail of a Rendered payload so that the pixels
 * keep their buffer.
 */
#include "viewer/pdf/engine_protocol.h"

#include <bit>
#include <cstring>

namespace {

template <class Unsigned>
void put_little_endian(std::vector<std::uint8_t>& bytes, Unsigned value) {
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <class Unsigned>
Unsigned get_little_endian(std::span<const std::uint8_t> bytes) {
    Unsigned value = 0;
    // Loops over the bytes given, so the empty span of a failed take() yields 0. The bytes 34 12
    // (hex) give 0x34 | 0x12 << 8 = 0x1234.
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i));
    return value;
}

}  // namespace

FrameWriter::FrameWriter(EngineMessage type) {
    bytes_.resize(4);
    bytes_.push_back(static_cast<std::uint8_t>(type));
}

FrameWriter& FrameWriter::u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}
FrameWriter& FrameWriter::u16(std::uint16_t value) {
    put_little_endian(bytes_, value);
    return *this;
}
FrameWriter& FrameWriter::u32(std::uint32_t value) {
    put_little_endian(bytes_, value);
    return *this;
}
FrameWriter& FrameWriter::u64(std::uint64_t value) {
    put_little_endian(bytes_, value);
    return *this;
}
FrameWriter& FrameWriter::i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
FrameWriter& FrameWriter::f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }

FrameWriter& FrameWriter::text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
}

FrameWriter& FrameWriter::bytes(std::span<const std::uint8_t> value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
}

std::vector<std::uint8_t> FrameWriter::finish() {
    // The length leaves out its own 4 bytes but counts the type: a frame with one u32 holds 9
    // bytes and stores 5.
    const auto length = static_cast<std::uint32_t>(bytes_.size() - 4);
    for (std::size_t i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(length >> (8 * i));
    // The buffer moves out, so the writer is spent after this call.
    return std::move(bytes_);
}

std::span<const std::uint8_t> FrameReader::take(std::size_t size) {
    // A failure sticks: after one overrun even a read that would fit returns nothing, so no later
    // field is taken from a wrong position.
    if (!ok_ || size > rest_.size()) {
        ok_ = false;
        return {};
    }
    const std::span<const std::uint8_t> taken = rest_.first(size);
    rest_ = rest_.subspan(size);
    return taken;
}

std::uint8_t FrameReader::u8() { return get_little_endian<std::uint8_t>(take(1)); }
std::uint16_t FrameReader::u16() { return get_little_endian<std::uint16_t>(take(2)); }
std::uint32_t FrameReader::u32() { return get_little_endian<std::uint32_t>(take(4)); }
std::uint64_t FrameReader::u64() { return get_little_endian<std::uint64_t>(take(8)); }
std::int32_t FrameReader::i32() { return static_cast<std::int32_t>(u32()); }
float FrameReader::f32() { return std::bit_cast<float>(u32()); }

std::string FrameReader::text() {
    const std::uint32_t size = u32();
    // The claimed size is checked against what is left before the string is built, so a huge
    // length in a short payload costs no allocation and gives an empty text.
    const std::span<const std::uint8_t> bytes = take(size);
    return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> FrameReader::rest() {
    const std::span<const std::uint8_t> all = rest_;
    rest_ = {};
    return all;
}

std::array<std::uint8_t, FRAME_HEAD_BYTES> frame_head(EngineMessage type, std::size_t payload_bytes) {
    const auto length = static_cast<std::uint32_t>(payload_bytes + 1);
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(type)};
}

std::optional<RenderedFrame> take_rendered_frame(EngineFrame&& frame) {
    if (frame.type != EngineMessage::Rendered || frame.payload.size() < RENDERED_FIELDS_BYTES) return std::nullopt;
    const std::size_t pixel_bytes = frame.payload.size() - RENDERED_FIELDS_BYTES;
    FrameReader fields(std::span<const std::uint8_t>(frame.payload).subspan(pixel_bytes));
    RenderedFrame rendered;
    rendered.page = fields.u32();
    rendered.image.width = fields.u32();
    rendered.image.height = fields.u32();
    // Two 32-bit factors cannot overflow 64 bits, and comparing with pixel_bytes / 4 first keeps
    // pixels * 4 from wrapping. The last test catches leftovers: 2 x 3 pixels with 26 bytes passes
    // 6 > 6 but fails 24 != 26.
    const std::uint64_t pixels = std::uint64_t{rendered.image.width} * rendered.image.height;
    if (!fields.ok() || pixels > pixel_bytes / 4 || pixels * 4 != pixel_bytes) return std::nullopt;
    frame.payload.resize(pixel_bytes);  // keeps the buffer: the numbers were its last bytes
    rendered.image.pixels = std::move(frame.payload);
    rendered.image.premultiplied = true;
    rendered.image.has_alpha = true;
    return rendered;
}

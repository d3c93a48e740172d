/*
 * Packs numbers and text into frames byte by byte and unpacks payloads the same way, so the format
 * does not depend on the machine's byte order. FrameWriter keeps room for the length until
 * finish() fills it in; FrameReader's fields go through take(), which shortens the unread span and
 * remembers a failure. Fields carry no tags, so both sides must use the same order and widths.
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
    // The first byte is the lowest: 0x34, 0x12 gives 0x1234. The empty span of a failed take()
    // gives 0.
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
    // The four length bytes do not count themselves: a frame with no payload has 5 bytes and
    // length 1.
    const auto length = static_cast<std::uint32_t>(bytes_.size() - 4);
    for (std::size_t i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(length >> (8 * i));
    // This empties the writer, so finish() ends its use.
    return std::move(bytes_);
}

std::span<const std::uint8_t> FrameReader::take(std::size_t size) {
    // Once one read fails, every later take() does too, even if enough bytes are left for it.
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
    // A length beyond the payload fails here, before anything is allocated for it, and gives an
    // empty string.
    const std::span<const std::uint8_t> bytes = take(size);
    return std::string(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> FrameReader::rest() {
    const std::span<const std::uint8_t> all = rest_;
    rest_ = {};
    return all;
}

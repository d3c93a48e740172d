/*
 * Checks UTF-8 in one forward scan: ASCII runs are skipped through the prefix counter, and each
 * longer sequence is judged by its lead byte. Between steps the index rests on the start of a
 * character, and the first broken sequence ends the scan. Empty input is valid, with prefix length
 * 0.
 */
#include "core/utf8_validation.h"

#include <cstdint>
#include <cstring>

namespace {

// The top bit of each of eight bytes; the pattern is symmetric, so byte order does not matter.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);  // unaligned loads compile to one instruction
    return word;
}

}  // namespace

std::size_t ascii_prefix_length(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    // 32 bytes per step while the text stays ASCII: log files and source code spend nearly
    // all their time here.
    while (i + 32 <= size) {
        const std::uint64_t any = load64(data + i) | load64(data + i + 8) | load64(data + i + 16) | load64(data + i + 24);
        // Leaves i at the block's start for the finer loops: with the first non-ASCII byte at 45
        // of 64, i goes 32, 40, then 45.
        if ((any & HIGH_BITS) != 0) break;
        i += 32;
    }
    while (i + 8 <= size && (load64(data + i) & HIGH_BITS) == 0) i += 8;
    while (i < size && data[i] < 0x80) ++i;
    return i;
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
            // Advances by at least one, since data[i] is already known to be ASCII.
            i += ascii_prefix_length(bytes.substr(i));
            continue;
        }
        const unsigned char lead = data[i];
        if (lead < 0xC2) return false;  // continuation byte or overlong two-byte lead
        if (lead < 0xE0) {
            if (i + 1 >= size || (data[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
            continue;
        }
        if (lead < 0xF0) {
            if (i + 2 >= size) return false;
            const unsigned char second = data[i + 1];
            // E0 A0 80 is U+0800, the first value that needs three bytes.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // overlongs
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
            if (second < low || second > high || (data[i + 2] & 0xC0) != 0x80) return false;
            i += 3;
            continue;
        }
        if (lead > 0xF4 || i + 3 >= size) return false;
        const unsigned char second = data[i + 1];
        // F0 90 80 80 is U+10000; a smaller second byte would encode a value that fits in three.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
        if (second < low || second > high || (data[i + 2] & 0xC0) != 0x80 || (data[i + 3] & 0xC0) != 0x80) return false;
        i += 4;
    }
    return true;
}

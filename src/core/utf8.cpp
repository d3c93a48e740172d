#include "core/utf8.h"

#include <cstring>

namespace utf8 {

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);  // unaligned loads compile to one instruction
    return word;
}

}  // namespace

char32_t decode_next(std::string_view text, std::size_t& pos) {
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte_at(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }

    // Length and the allowed range of the second byte for each lead (Unicode table 3-7).
    int length = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }

    std::size_t i = pos + 1;
    for (int k = 1; k < length; ++k, ++i) {
        if (i >= text.size()) {
            pos = i;
            return REPLACEMENT_CHARACTER;
        }
        const unsigned char byte = byte_at(i);
        const bool in_range = k == 1 ? (byte >= second_low && byte <= second_high) : is_continuation(text[i]);
        if (!in_range) {
            pos = i;
            return REPLACEMENT_CHARACTER;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    pos = i;
    return value;
}

std::size_t character_start(std::string_view text, std::size_t end, std::size_t floor) {
    std::size_t start = end - 1;
    while (start > floor && end - start < 4 && is_continuation(text[start])) --start;
    return start;
}

std::size_t ascii_prefix_length(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    // 32 bytes per step while the text stays ASCII: log files and source code spend nearly
    // all their time here.
    while (i + 32 <= size) {
        const std::uint64_t any = load64(data + i) | load64(data + i + 8) | load64(data + i + 16) | load64(data + i + 24);
        if ((any & HIGH_BITS) != 0) break;
        i += 32;
    }
    while (i + 8 <= size && (load64(data + i) & HIGH_BITS) == 0) i += 8;
    while (i < size && data[i] < 0x80) ++i;
    return i;
}

bool is_valid(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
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
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // overlongs
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
            if (second < low || second > high || (data[i + 2] & 0xC0) != 0x80) return false;
            i += 3;
            continue;
        }
        if (lead > 0xF4 || i + 3 >= size) return false;
        const unsigned char second = data[i + 1];
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
        if (second < low || second > high || (data[i + 2] & 0xC0) != 0x80 || (data[i + 3] & 0xC0) != 0x80) return false;
        i += 4;
    }
    return true;
}

void append(std::string& out, char32_t code_point) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(encode(code_point, bytes) - bytes));
}

std::string sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        const char32_t cp = decode_next(bytes, pos);
        if (cp == REPLACEMENT_CHARACTER) {
            append(out, cp);
        } else {
            out.append(bytes.substr(start, pos - start));
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_white_space(decode_next(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = character_start(text, end, begin);
        std::size_t next = start;
        // Decoded within text[0, end): a sequence running past `end` is no character ending there.
        if (!is_white_space(decode_next(text.substr(0, end), next)) || next != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace utf8

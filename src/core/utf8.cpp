#include "core/utf8.h"

#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define UTF8_HAVE_AVX2_PATH 1
#endif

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

namespace {

bool is_valid_scalar(std::string_view bytes) {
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

#if UTF8_HAVE_AVX2_PATH

// The AVX2 validator: 32 bytes a step, every byte checked against the byte before it by three
// table look-ups (the high nibble of the previous byte, its low nibble, the high nibble of
// this byte), each table holding one bit per kind of error that pair can show. A bit left in
// all three marks a broken pair; the third and fourth bytes of long sequences, which the
// pairs cannot see, are checked by where the lead two and three bytes back says they must be.
// This is the published "lookup" algorithm of Keiser and Lemire; it accepts exactly the
// sequences of Unicode table 3-7, as the scalar validator does.
namespace avx2 {

constexpr std::uint8_t TOO_SHORT = 1 << 0;   // lead followed by a non-continuation
constexpr std::uint8_t TOO_LONG = 1 << 1;    // ASCII followed by a continuation
constexpr std::uint8_t OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t TOO_LARGE = 1 << 3;   // F4 90..BF, F5..FF
constexpr std::uint8_t SURROGATE = 1 << 4;   // ED A0..BF
constexpr std::uint8_t OVERLONG_2 = 1 << 5;  // C0, C1
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr std::uint8_t OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr std::uint8_t TWO_CONTS = 1 << 7;   // continuation after continuation (allowed only where a lead asks)
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("avx2"))) inline __m256i table(const std::uint8_t (&t)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return _mm256_broadcastsi128_si256(half);
}

// `input` shifted by N bytes towards the end, the gap filled from the end of `previous`.
template <int N>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

struct State {
    __m256i error;
    __m256i previous;
    __m256i previous_incomplete;  // leads in the previous block's last bytes that it cut short
};

__attribute__((target("avx2"))) inline void check_block(State& state, __m256i input) {
    if (_mm256_movemask_epi8(input) == 0) {
        // ASCII only: the block is fine, unless the previous one ended inside a sequence.
        state.error = _mm256_or_si256(state.error, state.previous_incomplete);
        state.previous = input;
        state.previous_incomplete = _mm256_setzero_si256();
        return;
    }
    static constexpr std::uint8_t BYTE_1_HIGH[16] = {
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,
        TOO_SHORT | OVERLONG_2, TOO_SHORT, TOO_SHORT | OVERLONG_3 | SURROGATE,
        TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4};
    static constexpr std::uint8_t BYTE_1_LOW[16] = {
        CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
        CARRY | TOO_LARGE, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE, CARRY | TOO_LARGE | TOO_LARGE_1000,
        CARRY | TOO_LARGE | TOO_LARGE_1000};
    static constexpr std::uint8_t BYTE_2_HIGH[16] = {
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT};
    const __m256i low_nibble = _mm256_set1_epi8(0x0F);
    const __m256i previous1 = before<1>(input, state.previous);
    const __m256i high1 = _mm256_and_si256(_mm256_srli_epi16(previous1, 4), low_nibble);
    const __m256i low1 = _mm256_and_si256(previous1, low_nibble);
    const __m256i high2 = _mm256_and_si256(_mm256_srli_epi16(input, 4), low_nibble);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(table(BYTE_1_HIGH), high1), _mm256_shuffle_epi8(table(BYTE_1_LOW), low1)),
        _mm256_shuffle_epi8(table(BYTE_2_HIGH), high2));
    // Only a three- or four-byte lead two or three bytes back leaves its top bit here.
    const __m256i third = _mm256_subs_epu8(before<2>(input, state.previous), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(before<3>(input, state.previous), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    state.error = _mm256_or_si256(state.error, _mm256_xor_si256(must_continue, special));
    // A lead in the last three bytes that needs more bytes than the block has left.
    const __m256i last_allowed = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    state.previous_incomplete = _mm256_subs_epu8(input, last_allowed);
    state.previous = input;
}

__attribute__((target("avx2"))) bool is_valid(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    State state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        check_block(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
        // Stop early on a broken file: legacy text is usually found within the first blocks.
        if ((i & 0xFFF) == 0 && !_mm256_testz_si256(state.error, state.error)) return false;
    }
    if (i < size) {
        alignas(32) unsigned char tail[32] = {};  // padded with ASCII, which ends nothing early
        std::memcpy(tail, data + i, size - i);
        check_block(state, _mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
    }
    const __m256i error = _mm256_or_si256(state.error, state.previous_incomplete);
    return _mm256_testz_si256(error, error) != 0;
}

}  // namespace avx2

bool cpu_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

}  // namespace

bool is_valid(std::string_view bytes) {
#if UTF8_HAVE_AVX2_PATH
    if (cpu_has_avx2()) return avx2::is_valid(bytes);
#endif
    return is_valid_scalar(bytes);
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

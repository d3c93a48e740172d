#pragma once
// UTF-8 helpers shared by loaders, views, the font layer and the platform layer: the one
// decoder, encoder, validator and White_Space trimmer of the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

inline bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Decodes one code point at `pos`, advancing `pos`. Ill-formed input yields U+FFFD and
// advances past one maximal ill-formed subsequence (the Unicode "maximal subpart" rule that
// the WHATWG decoder follows), so every byte is consumed exactly once and `pos` always moves.
char32_t decode_next(std::string_view text, std::size_t& pos);

// The first byte of the character that ends just before `end`: `end - 1` stepped back over at
// most three continuation bytes, never below `floor`. The bytes from there to `end` need not
// be well-formed; decode_next tells.
std::size_t character_start(std::string_view text, std::size_t end, std::size_t floor = 0);

// True when `bytes` is well-formed UTF-8 (Unicode table 3-7: no overlongs, no surrogates,
// nothing above U+10FFFF, no truncated sequence at the end). Encoded U+FFFD is well-formed.
// The hot path of loading every text file: ASCII runs are checked a word at a time.
bool is_valid(std::string_view bytes);

// Length of the longest prefix of `bytes` that is pure ASCII.
std::size_t ascii_prefix_length(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

// Writes `code_point` (a scalar value, or U+FFFD) at `out`, which has room for 4 bytes, and
// returns the end of what it wrote. Inline: the legacy decoders call it for every character.
inline char* encode(char32_t code_point, char* out) {
    const char32_t c = code_point;
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void append(std::string& out, char32_t code_point);

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 (U+180E left it in Unicode 6.3).
inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` without leading and trailing White_Space. Only the trimmed ends are read, so a cell
// of a hundred megabytes costs what its blanks cost; ill-formed bytes are never White_Space.
std::string_view trim_white_space(std::string_view text);

}  // namespace utf8

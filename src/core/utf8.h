#pragma once
// Small UTF-8 helpers shared by loaders, the font layer and the platform layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes one code point at `pos`, advancing `pos`. Ill-formed input yields U+FFFD and
// advances past one maximal ill-formed subsequence (the Unicode "maximal subpart" rule that
// the WHATWG decoder follows), so every byte is consumed exactly once.
char32_t decode_next(std::string_view text, std::size_t& pos);

bool is_valid(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

void append(std::string& out, char32_t code_point);

}  // namespace utf8

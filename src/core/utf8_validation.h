#pragma once
// Fast well-formedness check for UTF-8: the hot path of loading every text file.

#include <cstddef>
#include <string_view>

// True when `bytes` is well-formed UTF-8 (Unicode table 3-7: no overlongs, no surrogates,
// nothing above U+10FFFF, no truncated sequence at the end).
bool is_valid_utf8(std::string_view bytes);

// Length of the longest prefix of `bytes` that is pure ASCII.
std::size_t ascii_prefix_length(std::string_view bytes);

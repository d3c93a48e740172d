#pragma once

#include <cstddef>
#include <string_view>

// Lines end at U+000A only; a non-empty tail after the last one counts as a line.
std::size_t count_lines(std::string_view text);

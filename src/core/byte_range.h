#pragma once

#include <cstddef>

// Bytes [begin, end) of a text: a line's visible part, a match of the find bar.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

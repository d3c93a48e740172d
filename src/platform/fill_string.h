#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Sizes `text` to `size` bytes and lets `fill(char* data, std::size_t size)` write them; it
// returns how many it wrote, and `text` keeps that many. Where the library has
// resize_and_overwrite the bytes are not zeroed first: for a whole file read this way that
// zeroing is a second pass over memory the read then writes again.
template <class Fill>
void fill_string(std::string& text, std::size_t size, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(size, [&fill](char* data, std::size_t length) { return fill(data, length); });
#else
    text.resize(size);
    text.resize(fill(text.data(), size));
#endif
}

}  // namespace platform

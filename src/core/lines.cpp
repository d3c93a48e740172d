#include "core/lines.h"

#include <cstring>

std::size_t count_lines(std::string_view text) {
    // memchr is vectorised in libc and several times faster than a byte loop on large logs.
    std::size_t breaks = 0;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (cursor < end) {
        const void* found = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
        if (found == nullptr) break;
        ++breaks;
        cursor = static_cast<const char*>(found) + 1;
    }
    const bool unterminated_tail = !text.empty() && text.back() != '\n';
    return breaks + (unterminated_tail ? 1 : 0);
}

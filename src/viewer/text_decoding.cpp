/*
 * Drops a leading byte order mark, then sanitizes the rest.
 */
#include "viewer/text_decoding.h"

#include "core/utf8.h"

std::string decode_text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return utf8::sanitize(bytes);
}

#pragma once

#include <string>
#include <string_view>

// The raw bytes of a text-like file as UTF-8. Never fails: malformed input becomes U+FFFD.
std::string decode_text(std::string_view bytes);

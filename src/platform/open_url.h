#pragma once
// Opening a link from a document in the system's default web browser.

#include <string>
#include <string_view>

#include "core/ascii.h"
#include "core/result.h"

namespace platform {

// Only web and mail links leave the viewer: a link in a document must never make it run or
// open a local program or file (file:, javascript:, a bare path, a custom scheme handler).
// Control characters are refused too, so the URL reaches the browser as written.
inline bool is_openable_url(std::string_view url) {
    // Something must follow the scheme: a bare "https://" opens nothing.
    const auto starts_with_nocase = [&](std::string_view prefix) {
        return url.size() > prefix.size() && ascii_starts_with_ignoring_case(url, prefix);
    };
    if (!starts_with_nocase("http://") && !starts_with_nocase("https://") && !starts_with_nocase("mailto:")) return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Hands `url` (UTF-8) to the desktop's browser: xdg-open on Linux, started fully detached
// with the URL as its one argument and no shell; ShellExecuteW on Windows. Refuses what
// is_openable_url refuses.
Status open_url(std::string_view url);

}  // namespace platform

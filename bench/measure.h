#pragma once
// Clocks, memory and JSON text shared by the brisklet-bench commands.

#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

// CPU seconds this process has used, all threads (measure_posix.cpp, measure_win32.cpp).
double cpu_seconds();

// Peak resident memory (Windows: peak working set) of this process so far, in KiB.
long peak_memory_kib();

// Peak resident memory of the largest child process that has ended and been waited for
// (the PDF engine), in KiB; 0 where the system does not tell.
long children_peak_memory_kib();

// `text` as a quoted JSON string.
inline std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace bench

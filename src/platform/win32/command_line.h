#pragma once
// Windows command lines are one string that each program splits itself; CommandLineToArgvW
// and the C runtime split it by the same rules. Only the Windows side has this.

#include <string>

namespace platform {

// Appends `argument` to `line` so that the standard splitting gives it back unchanged: quoted
// when it is empty or holds white space or a quote, with the backslashes before a quote (or
// before the closing quote) doubled and the quote escaped.
void append_quoted_argument(std::wstring& line, const std::wstring& argument);

}  // namespace platform

#pragma once
// The order people expect file names in: "photo2" before "photo10", "Notes" beside "notes".
// Used to step through a folder; works on UTF-8 bytes, and on any bytes at all (a POSIX name
// need not be valid UTF-8).

#include <string_view>

// Negative, zero or positive as `a` sorts before, with or after `b`. Runs of digits (ASCII or
// full-width) compare by their value, whatever their leading zeros; letters compare without
// regard to case (ASCII, Latin-1, Greek, Cyrillic, full-width Latin); everything else by code
// point, an ill-formed byte as U+FFFD. Names equal by that rule ("File01", "file1") fall back
// on their bytes, so only equal names compare equal and the order is total.
int natural_compare(std::string_view a, std::string_view b);

inline bool natural_less(std::string_view a, std::string_view b) { return natural_compare(a, b) < 0; }

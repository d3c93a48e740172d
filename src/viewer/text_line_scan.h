#pragma once
// One pass over a stretch of UTF-8 text that finds what the text grid needs of its lines:
// where each one starts, whether it is printable ASCII only, how many cells it can take at
// most, the characters it uses, and whether the bytes are well-formed. The line
// index of a whole text is one such pass; a long file is scanned a stretch at a time on a
// worker, in parallel, and the stretches joined in order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/bit_list.h"
#include "core/character_set.h"
#include "core/offset_list.h"
#include "viewer/text_grid_cache.h"

struct LineFacts {
    OffsetList starts;  // offsets (in the whole text) of the lines that begin in the stretch
    // Per line, as TextLineIndex keeps them.
    BitList printable_ascii;
    std::vector<std::uint8_t> cells_at_most;
    // The stretch began inside a line (one longer than a stretch): the facts of that part,
    // joined to those of the part before it.
    bool continued = false;
    bool continued_printable_ascii = true;
    std::uint8_t continued_cells_at_most = 0;
    bool well_formed = true;  // no ill-formed UTF-8 anywhere in the stretch
};

// Scans text[begin, end), where `begin` starts a line unless `continues` (a line that began
// before it goes on), and appends what it finds to `facts`. A line that runs on past `end`
// counts as a line that begins here, with the facts of its part up to `end`. Each character
// above ASCII (as display_character shows it) goes into `seen`, and those new to `seen` also
// into `fresh` when given.
void scan_lines(std::string_view text, std::uint64_t begin, std::uint64_t end, bool continues, CharacterSet& seen,
                std::vector<char32_t>* fresh, LineFacts& facts);

// Where a stretch starting at `from` should end so that it holds about `bytes` bytes and
// never splits a line that fits in `bytes` more: right after the first line feed at or after
// from + bytes, or, in a longer line, before a character that no CR precedes (so a CR LF stays
// whole). `end` when the text ends first.
struct StretchEnd {
    std::uint64_t at = 0;
    bool inside_line = false;  // the stretch after it continues a line
};
StretchEnd stretch_end(std::string_view text, std::uint64_t from, std::uint64_t end, std::uint64_t bytes);

// Joins the facts of the next stretch of a growing text, which ends at `end`, to `index`: its
// lines after the index's, a continued line's facts into the index's last line, and `end` as
// the text's size. The lists are sized for index.expected_lines the first time.
void append_lines(TextLineIndex& index, const LineFacts& facts, std::uint64_t end);

/*
 * Lays out UTF-8 text as rows of fixed-width cells, so that a row can be found without walking the
 * whole text. build_line_index comes first; wrap_for then counts each line's rows for one column
 * count, and locate_row and next_row turn rows into byte ranges. Printable ASCII lines are wrapped
 * by arithmetic and the others by row_end, and counting and lookup must choose alike or rows would
 * shift. Index and wraps hold byte offsets, so they fit just the text they were built from.
 */
#include "viewer/text/text_layout.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/utf8.h"

namespace text_layout_detail {

// Needs pos < text.size(), and leaves pos after the character. ASCII skips the decoder; p exists
// because the decoder advances a size_t, which need not be the same type as uint64_t.
char32_t next_code_point(std::string_view text, std::uint64_t& pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte;
    }
    std::size_t p = pos;
    const char32_t c = utf8::decode_next(text, p);
    pos = p;
    return c;
}

}  // namespace text_layout_detail

namespace {

using text_layout_detail::next_code_point;

constexpr std::size_t MAX_CACHED_WRAPS = 3;

// Marks and format characters take no cell, so e followed by U+0301 fills one. Ambiguous-width
// characters count as one.
int cell_width_from_unicode(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
    const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// Widths of the Basic Multilingual Plane, looked up once from ICU's character data.
const std::array<std::uint8_t, 0x10000>& bmp_widths() {
    static const auto table = [] {
        std::array<std::uint8_t, 0x10000> widths{};
        for (char32_t c = 0; c < 0x10000; ++c) widths[c] = static_cast<std::uint8_t>(cell_width_from_unicode(c));
        // These overrides must follow the ICU pass to win. Tab falls in this range too, but
        // row_end works out its width from the column.
        for (char32_t c = 0; c < 0x20; ++c) widths[c] = 2;  // caret notation: ^@, ^A, ...
        widths[0x7F] = 2;                                   // ^?
        for (char32_t c = 0x80; c < 0xA0; ++c) widths[c] = 1;  // U+FFFD
        return widths;
    }();
    return table;
}

// True when all 8 bytes are printable ASCII (0x20..0x7E).
bool all_printable(std::uint64_t x) {
    // Tests eight bytes at once: 0x1F - 0x20 and 0x7F + 1 both set the high bit, 0x7E + 1 does
    // not. Borrows and carries into neighbouring bytes cannot spoil the answer, as a borrow starts
    // at a byte below 0x20 and a carry at 0xFF, and either already makes it false.
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGH = 0x8080808080808080ull;
    const std::uint64_t below_space = (x - ONES * 0x20) & ~x;  // high bit set for bytes < 0x20 (when < 0x80)
    const std::uint64_t at_or_above_del = x + ONES;              // high bit set for bytes >= 0x7F
    return ((x | below_space | at_or_above_del) & HIGH) == 0;
}

// True means one byte is one cell, which the arithmetic wrapping relies on; a tab therefore makes
// it false. An empty line counts as printable.
bool is_printable_ascii_line(const char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (!all_printable(word)) return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) < 0x20 || static_cast<unsigned char>(data[i]) > 0x7E) return false;
    return true;
}

void collect_characters(std::string_view text, std::bitset<0x10000>& characters) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += utf8::ascii_prefix_length(text.substr(pos));
        if (pos >= text.size()) break;
        const char32_t c = utf8::decode_next(text, pos);
        // Mapping to the displayed character first keeps the bit number below 0x10000. ASCII runs
        // are skipped and leave no bits.
        characters.set(display_character(c));
    }
}

// Rounds up, and gives an empty line its one row: 200 bytes in 80 columns are (200 + 79) / 80 = 3
// rows. Needs columns of at least 1.
std::uint64_t rows_of_printable_ascii(std::uint64_t bytes, int columns) {
    const auto cols = static_cast<std::uint64_t>(columns);
    return bytes == 0 ? 1 : (bytes + cols - 1) / cols;
}

// row_starts gets one entry more than there are lines, holding the total, so a line's row count is
// the difference of two neighbours.
void compute_wrap(std::string_view text, const TextLineIndex& index, TextWrap& wrap) {
    const std::uint64_t lines = index.line_count();
    wrap.row_starts.assign(lines + 1, 0);
    wrap.checkpoints.clear();
    std::uint64_t rows = 0;
    for (std::uint64_t line = 0; line < lines; ++line) {
        wrap.row_starts[line] = rows;
        const ByteRange bytes = line_bytes(text, index, line);
        if (index.printable_ascii[line]) {
            rows += rows_of_printable_ascii(bytes.end - bytes.begin, wrap.columns);
            continue;
        }
        std::uint64_t line_rows = 0;
        std::uint64_t pos = bytes.begin;
        TextWrap::Checkpoints marks{line, {}};
        do {
            // Here pos is still the start of row line_rows, so offsets[k] belongs to row (k + 1) *
            // CHECKPOINT_ROWS. Lines are visited in order, which keeps checkpoints sorted for the
            // search in locate_row.
            if (line_rows > 0 && line_rows % CHECKPOINT_ROWS == 0) marks.offsets.push_back(pos);
            pos = row_end(text, pos, bytes.end, wrap.columns);
            ++line_rows;
        } while (pos < bytes.end);
        if (!marks.offsets.empty()) wrap.checkpoints.push_back(std::move(marks));
        rows += line_rows;
    }
    wrap.row_starts[lines] = rows;
}

}  // namespace

bool is_caret_control(char32_t c) { return (c < 0x20 && c != U'\t') || c == 0x7F; }

// Characters above the BMP keep their own width although display_character replaces them, so a
// wide emoji still takes two cells.
int cell_width(char32_t c) {
    if (c < 0x10000) return bmp_widths()[c];
    return c <= 0x10FFFF ? cell_width_from_unicode(c) : 1;
}

char32_t display_character(char32_t c) {
    if (c >= 0x80 && c < 0xA0) return utf8::REPLACEMENT_CHARACTER;
    if (c >= 0x10000) return utf8::REPLACEMENT_CHARACTER;  // the glyph atlas holds the BMP only
    return c;
}

// The closing entry, text.size(), lets line_bytes read the start of line + 1 for the last line as
// well. A final newline opens no further line: "a\nb\n" gives starts 0 and 2, then 4.
void build_line_index(std::string_view text, TextLineIndex& index) {
    index.line_starts.clear();
    index.printable_ascii.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        index.line_starts.push_back(pos);
        const void* found = std::memchr(text.data() + pos, '\n', text.size() - pos);
        const std::size_t next = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1 : text.size();
        std::size_t end = next;
        if (end > pos && text[end - 1] == '\n') --end;
        // next > end holds once an LF has been dropped, so a lone CR stays in the line. The
        // trimming must match line_bytes, since the flag describes the bytes that function
        // returns.
        if (end > pos && text[end - 1] == '\r' && next > end) --end;
        index.printable_ascii.push_back(is_printable_ascii_line(text.data() + pos, end - pos));
        pos = next;
    }
    index.line_starts.push_back(text.size());
    index.characters = std::make_unique<std::bitset<0x10000>>();
    collect_characters(text, *index.characters);
    index.characters_noted = false;
    index.built = true;
}

ByteRange line_bytes(std::string_view text, const TextLineIndex& index, std::uint64_t line) {
    const std::uint64_t begin = index.line_starts[line];
    std::uint64_t end = index.line_starts[line + 1];
    if (end > begin && text[end - 1] == '\n') {
        --end;
        if (end > begin && text[end - 1] == '\r') --end;  // CR LF ends a line; a lone CR is shown
    }
    return {begin, end};
}

// Returns where the row starting at begin stops. Tab stops count from the row's start. In 4
// columns, three 2-cell characters break after the second, as 4 + 2 > 4, while a zero-width mark
// still joins a full row.
std::uint64_t row_end(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns) {
    int column = 0;
    std::uint64_t pos = begin;
    while (pos < line_end) {
        const std::uint64_t here = pos;
        const char32_t c = next_code_point(text, pos);
        const int cells = c == U'\t' ? TAB_COLUMNS - column % TAB_COLUMNS : cell_width(c);
        // The first character is accepted even if it is wider than the row; otherwise the callers'
        // loops would never advance in a one-column view.
        if (column > 0 && column + cells > columns) return here;
        column += cells;
    }
    return line_end;
}

// Wraps are told apart by column count alone, and the index must be built before the call. The
// reference points into the cache, so a later call with a new column count may invalidate it.
const TextWrap& wrap_for(std::string_view text, TextLayoutCache& cache, int columns) {
    columns = std::max(columns, 1);
    ++cache.use_counter;
    for (TextWrap& wrap : cache.wraps) {
        if (wrap.columns == columns) {
            wrap.last_used = cache.use_counter;
            return wrap;
        }
    }
    // Makes room by dropping the wrap with the lowest use stamp, the one unused for longest.
    if (cache.wraps.size() >= MAX_CACHED_WRAPS) {
        const auto oldest = std::min_element(cache.wraps.begin(), cache.wraps.end(),
                                             [](const TextWrap& a, const TextWrap& b) { return a.last_used < b.last_used; });
        cache.wraps.erase(oldest);
    }
    TextWrap& wrap = cache.wraps.emplace_back();
    wrap.columns = columns;
    wrap.last_used = cache.use_counter;
    compute_wrap(text, cache.index, wrap);
    return wrap;
}

RowCursor locate_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, std::uint64_t row) {
    const auto it = std::upper_bound(wrap.row_starts.begin(), wrap.row_starts.end() - 1, row);
    const auto line = static_cast<std::uint64_t>(it - wrap.row_starts.begin()) - 1;
    RowCursor cursor{line, row - wrap.row_starts[line], 0, 0};
    const ByteRange bytes = line_bytes(text, index, line);
    if (index.printable_ascii[line]) {
        cursor.begin = std::min(bytes.end, bytes.begin + cursor.row_in_line * static_cast<std::uint64_t>(wrap.columns));
        cursor.end = std::min(bytes.end, cursor.begin + static_cast<std::uint64_t>(wrap.columns));
        return cursor;
    }
    std::uint64_t pos = bytes.begin;
    std::uint64_t walked = 0;
    const std::uint64_t checkpoint = cursor.row_in_line / CHECKPOINT_ROWS;
    if (checkpoint > 0) {
        const auto marks = std::lower_bound(wrap.checkpoints.begin(), wrap.checkpoints.end(), line,
                                            [](const TextWrap::Checkpoints& m, std::uint64_t l) { return m.line < l; });
        // Starts at the nearest saved row, so fewer than CHECKPOINT_ROWS rows are left to walk:
        // row 2 * CHECKPOINT_ROWS + 5 of a line starts from offsets[1] and walks 5.
        if (marks != wrap.checkpoints.end() && marks->line == line && checkpoint - 1 < marks->offsets.size()) {
            pos = marks->offsets[checkpoint - 1];
            walked = checkpoint * CHECKPOINT_ROWS;
        }
    }
    for (; walked < cursor.row_in_line && pos < bytes.end; ++walked) pos = row_end(text, pos, bytes.end, wrap.columns);
    cursor.begin = pos;
    cursor.end = row_end(text, pos, bytes.end, wrap.columns);
    return cursor;
}

// Cheaper than locate_row for consecutive rows, since a row's end is the start of the next one in
// its line. Must not be called on the text's last row, as it would read past the index.
RowCursor next_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, const RowCursor& row) {
    const std::uint64_t rows_in_line = wrap.row_starts[row.line + 1] - wrap.row_starts[row.line];
    if (row.row_in_line + 1 < rows_in_line) {
        const ByteRange bytes = line_bytes(text, index, row.line);
        RowCursor next{row.line, row.row_in_line + 1, row.end, 0};
        next.end = index.printable_ascii[row.line] ? std::min(bytes.end, next.begin + static_cast<std::uint64_t>(wrap.columns))
                                          : row_end(text, next.begin, bytes.end, wrap.columns);
        return next;
    }
    const ByteRange bytes = line_bytes(text, index, row.line + 1);
    RowCursor next{row.line + 1, 0, bytes.begin, 0};
    next.end = index.printable_ascii[next.line] ? std::min(bytes.end, bytes.begin + static_cast<std::uint64_t>(wrap.columns))
                                       : row_end(text, bytes.begin, bytes.end, wrap.columns);
    return next;
}

#include "viewer/text_grid_layout.h"

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "core/lines.h"
#include "core/utf8.h"
#include "platform/platform.h"
#include "viewer/text_line_scan.h"

namespace text_layout_detail {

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

// How a character takes part in line breaking: a few classes folded from the Unicode line
// break property, enough for words, hyphens and CJK. Packed with the cell width into one byte
// per character so the wrap loop does one table lookup per character.
enum BreakClass : std::uint8_t {
    ORDINARY = 0,  // letters, symbols: no break between two of them
    SPACE,         // space and tab: a break after a run of them; they hang at the row's end
    HYPHEN,        // a break after it inside a word, not before a digit
    BREAK_AFTER,   // dashes, ideographic space, zero width space: a break after
    OPEN,          // opening brackets and quotes: no break after
    CLOSE,         // closing punctuation, commas, stops, nonstarters: no break before
    DIGIT,
};
constexpr std::uint8_t WIDTH_MASK = 0x03;
constexpr int CLASS_SHIFT = 2;
constexpr std::uint8_t CLASS_MASK = 0x07;
constexpr std::uint8_t IDEOGRAPHIC = 0x20;  // East Asian wide: a break before and after it

BreakClass break_class(char32_t c, std::int32_t line_break) {
    if (c == U'\t') return SPACE;
    switch (line_break) {
        case U_LB_SPACE: return SPACE;
        case U_LB_HYPHEN: return HYPHEN;
        case U_LB_BREAK_AFTER:
        case U_LB_BREAK_BOTH:
        case U_LB_ZWSPACE: return BREAK_AFTER;
        case U_LB_OPEN_PUNCTUATION: return OPEN;
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_CLOSE_PARENTHESIS:
        case U_LB_EXCLAMATION:
        case U_LB_INFIX_NUMERIC:
        case U_LB_NONSTARTER: return CLOSE;
        case U_LB_NUMERIC: return DIGIT;
        default: return ORDINARY;
    }
}

// Combining marks and format characters take no cell; East Asian wide and fullwidth two.
// Ambiguous characters drawn wide are passed in as U_EA_WIDE.
std::uint8_t traits_from(char32_t c, std::int32_t category, std::int32_t east_asian, std::int32_t line_break) {
    const bool wide = east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH;
    const bool mark = category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR;
    const int width = mark ? 0 : wide ? 2 : 1;
    return static_cast<std::uint8_t>(width | break_class(c, line_break) << CLASS_SHIFT | (wide ? IDEOGRAPHIC : 0));
}

std::uint8_t traits_from_unicode(char32_t c, bool ambiguous_wide = false) {
    const auto code_point = static_cast<UChar32>(c);
    const std::int32_t east_asian = u_getIntPropertyValue(code_point, UCHAR_EAST_ASIAN_WIDTH);
    return traits_from(c, u_charType(code_point), ambiguous_wide && east_asian == U_EA_AMBIGUOUS ? U_EA_WIDE : east_asian,
                       u_getIntPropertyValue(code_point, UCHAR_LINE_BREAK));
}

// Whether `c` may be laid out in two cells because the font draws it wide: an ambiguous
// character that is otherwise one cell (not a mark, not a control).
bool widens(char32_t c, std::uint8_t unicode_traits) {
    return (unicode_traits & WIDTH_MASK) == 1 && c >= 0xA0 &&
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS;
}

// One enumerated property over the Basic Multilingual Plane, read range by range from ICU's
// map: a look-up per character would cost the first frame tens of milliseconds.
std::vector<std::uint8_t> bmp_property(UProperty property) {
    std::vector<std::uint8_t> values(0x10000);
    UErrorCode status = U_ZERO_ERROR;
    const UCPMap* map = u_getIntPropertyMap(property, &status);
    if (U_FAILURE(status) || map == nullptr) {
        for (UChar32 c = 0; c < 0x10000; ++c) values[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(u_getIntPropertyValue(c, property));
        return values;
    }
    UChar32 start = 0;
    while (start < 0x10000) {
        std::uint32_t value = 0;
        const UChar32 end = ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value);
        if (end < start) break;
        const UChar32 last = std::min<UChar32>(end, 0xFFFF);
        std::fill(values.begin() + start, values.begin() + last + 1, static_cast<std::uint8_t>(value));
        start = last + 1;
    }
    return values;
}

// Widths and break classes of the Basic Multilingual Plane, built once from ICU's data.
const std::array<std::uint8_t, 0x10000>& bmp_traits() {
    static const auto table = [] {
        const std::vector<std::uint8_t> category = bmp_property(UCHAR_GENERAL_CATEGORY);
        const std::vector<std::uint8_t> east_asian = bmp_property(UCHAR_EAST_ASIAN_WIDTH);
        const std::vector<std::uint8_t> line_break = bmp_property(UCHAR_LINE_BREAK);
        std::array<std::uint8_t, 0x10000> traits{};
        for (char32_t c = 0; c < 0x10000; ++c) traits[c] = traits_from(c, category[c], east_asian[c], line_break[c]);
        const auto set_width = [&](char32_t c, int width) { traits[c] = static_cast<std::uint8_t>((traits[c] & ~WIDTH_MASK) | width); };
        for (char32_t c = 0; c < 0x20; ++c) set_width(c, 2);  // caret notation: ^@, ^A, ...
        set_width(0x7F, 2);                                   // ^?
        for (char32_t c = 0x80; c < 0xA0; ++c) set_width(c, 1);  // U+FFFD
        return traits;
    }();
    return table;
}

BreakClass class_of(std::uint8_t traits) { return static_cast<BreakClass>(traits >> CLASS_SHIFT & CLASS_MASK); }

// The printable ASCII bytes a row may break after (space, hyphen, vertical bar), as a table
// and, when there are at most four of them, repeated over a word for the search in
// last_break_candidate.
struct AsciiBreakAfter {
    std::array<bool, 0x100> byte{};
    std::array<std::uint64_t, 4> repeated{};
    int count = 0;
};

const AsciiBreakAfter& ascii_break_after() {
    static const auto set = [] {
        AsciiBreakAfter after;
        for (std::size_t c = 0x20; c < 0x7F; ++c) {
            const BreakClass kind = class_of(bmp_traits()[c]);
            if (kind != SPACE && kind != HYPHEN && kind != BREAK_AFTER) continue;
            after.byte[c] = true;
            if (after.count < 4) after.repeated[static_cast<std::size_t>(after.count)] = 0x0101010101010101ull * c;
            ++after.count;
        }
        for (int i = std::min(after.count, 4); i < 4 && after.count > 0; ++i) after.repeated[static_cast<std::size_t>(i)] = after.repeated[0];
        return after;
    }();
    return set;
}

// The high bit of each zero byte; exact, as nothing carries between bytes.
std::uint64_t zero_bytes(std::uint64_t t) {
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((t & LOW7) + LOW7) | t | LOW7);
}

// One past the last byte in [floor, k) that a row may break after, or `floor` when there is
// none: eight bytes a step, since in ASCII only these bytes can end a row early.
std::uint64_t last_break_candidate(const char* data, std::uint64_t floor, std::uint64_t k, const AsciiBreakAfter& after) {
    if (after.count == 0) return floor;
    if constexpr (std::endian::native == std::endian::little) {
        if (after.count <= 4) {
            for (; k - floor >= 8; k -= 8) {
                std::uint64_t word;
                std::memcpy(&word, data + k - 8, 8);
                const std::uint64_t found = zero_bytes(word ^ after.repeated[0]) | zero_bytes(word ^ after.repeated[1]) |
                                            zero_bytes(word ^ after.repeated[2]) | zero_bytes(word ^ after.repeated[3]);
                if (found != 0) return k - 8 + static_cast<std::uint64_t>(63 - std::countl_zero(found)) / 8 + 1;
            }
        }
    }
    for (; k > floor; --k)
        if (after.byte[static_cast<unsigned char>(data[k - 1])]) return k;
    return floor;
}

// `bmp` is widths.bmp(), looked up once by the caller for the loops that call this per character.
std::uint8_t traits_of(const std::array<std::uint8_t, 0x10000>& bmp, const CellWidths& widths, char32_t c) {
    return c < 0x10000 ? bmp[c] : widths.traits_above_bmp(c);
}

// The break rules need only the character before a position (and whether a hyphen sits
// inside a word), so a row can be laid out from its own start without looking further back.
struct BreakContext {
    BreakClass previous = OPEN;  // the row's start: no break before its first character
    bool previous_ideographic = false;
    bool hyphen_in_word = false;

    bool allows_break_before(std::uint8_t traits) const {
        const BreakClass next = class_of(traits);
        if ((traits & WIDTH_MASK) == 0 && next != SPACE) return false;  // marks stay on their base
        if (next == SPACE || next == CLOSE) return false;
        if (previous == SPACE) return true;
        if (next == HYPHEN || next == BREAK_AFTER) return false;
        switch (previous) {
            case OPEN: return false;
            case BREAK_AFTER: return true;
            case HYPHEN:
                if (hyphen_in_word && next != DIGIT) return true;
                break;
            default: break;
        }
        return previous_ideographic || (traits & IDEOGRAPHIC) != 0;
    }

    void step(std::uint8_t traits) {
        const BreakClass now = class_of(traits);
        if ((traits & WIDTH_MASK) == 0 && now != SPACE && now != BREAK_AFTER) return;  // a mark: its base decides
        hyphen_in_word = now == HYPHEN && (previous_ideographic || previous == ORDINARY || previous == DIGIT || previous == CLOSE);
        previous = now;
        previous_ideographic = (traits & IDEOGRAPHIC) != 0;
    }
};

}  // namespace

namespace text_layout_detail {

// Every byte is one cell, so the first byte that does not fit sits at begin + columns, and
// the break is the last opportunity before it, found by stepping back over the word.
std::uint64_t row_end_printable_ascii(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns) {
    std::uint64_t overflow = begin + static_cast<std::uint64_t>(columns);
    if (overflow >= line_end) return line_end;
    const auto& traits = bmp_traits();
    const auto at = [&](std::uint64_t i) { return traits[static_cast<unsigned char>(text[i])]; };
    const std::uint64_t hang_limit = begin + 2 * static_cast<std::uint64_t>(columns);
    for (; overflow < line_end && class_of(at(overflow)) == SPACE; ++overflow)  // spaces hang, up to a second row
        if (overflow >= hang_limit) return overflow;
    if (overflow == line_end) return line_end;
    // ASCII has no wide characters, so a break needs a space, hyphen or dash before it: only
    // those are looked at closely.
    const AsciiBreakAfter& after = ascii_break_after();
    for (std::uint64_t k = overflow; (k = last_break_candidate(text.data(), begin, k, after)) > begin; --k) {
        BreakContext context;
        if (k - 1 > begin) context.step(at(k - 2));
        context.step(at(k - 1));
        if (context.allows_break_before(at(k))) return k;
    }
    return overflow;  // a word longer than the row: broken where it overflows
}

}  // namespace text_layout_detail

namespace {

// Large offset lists are filled in one pass; huge pages spare most of the page faults that
// otherwise dominate building them on virtual machines.
void reserve_on_huge_pages(OffsetList& list, std::size_t count) {
    list.reserve(count);
    platform::advise_huge_pages(list.storage(), list.memory_bytes());
}


using text_layout_detail::row_end_printable_ascii;

// Where a row that overflows at `overflow` ends: at its last break opportunity, or, for a
// word longer than the row, at `overflow` itself.
std::uint64_t last_break_before(std::string_view text, std::uint64_t begin, std::uint64_t overflow, const CellWidths& widths) {
    const auto& bmp = widths.bmp();
    std::uint64_t last_break = begin;
    BreakContext context;
    for (std::uint64_t pos = begin; pos <= overflow;) {
        const std::uint64_t here = pos;
        const std::uint8_t traits = traits_of(bmp, widths, next_code_point(text, pos));
        if (context.allows_break_before(traits)) last_break = here;
        context.step(traits);
    }
    return last_break > begin ? last_break : overflow;
}

std::uint64_t end_of_row(std::string_view text, bool printable_ascii, std::uint64_t begin, std::uint64_t line_end, const TextWrap& wrap) {
    return printable_ascii ? row_end_printable_ascii(text, begin, line_end, wrap.columns)
                           : row_end(text, begin, line_end, wrap.columns, *wrap.widths);
}

// The rows of line `line` from `pos` on, where the line's rows before `pos` number
// `line_rows` and their checkpoints are in `marks`; the line's checkpoints go into the wrap.
std::uint64_t wrap_line(std::string_view text, const TextLineIndex& index, TextWrap& wrap, std::uint64_t line, std::uint64_t pos,
                        std::uint64_t line_rows, TextWrap::Checkpoints marks) {
    const bool ascii = index.printable_ascii[line];
    const std::uint64_t line_end = line_bytes(text, index, line).end;
    do {
        if (line_rows > 0 && line_rows % CHECKPOINT_ROWS == 0) marks.offsets.push_back(pos);
        pos = end_of_row(text, ascii, pos, line_end, wrap);
        ++line_rows;
    } while (pos < line_end);
    if (!marks.offsets.empty()) wrap.checkpoints.push_back(std::move(marks));
    return line_rows;
}

// The lines of the index the wrap does not have yet.
void wrap_lines(std::string_view text, const TextLineIndex& index, TextWrap& wrap) {
    const std::uint64_t lines = index.line_count();
    const auto columns = static_cast<std::uint64_t>(wrap.columns);
    for (std::uint64_t line = wrap.rows.lines(); line < lines; ++line) {
        // Most lines of a log fit: no scan, and not even a look at the text.
        const std::uint8_t cells = index.cells_at_most[line];
        if (cells < CELLS_AT_MOST_LIMIT && cells <= columns) {
            wrap.rows.push_back(1);
            continue;
        }
        wrap.rows.push_back(wrap_line(text, index, wrap, line, index.line_starts[line], 0, TextWrap::Checkpoints{line, {}}));
    }
}

// Room for every line the index expects (past the guess, by half again), so that a growing
// list is rarely copied.
void reserve_rows(const TextLineIndex& index, TextWrap& wrap) {
    const std::uint64_t needed = index.line_count();
    if (wrap.rows.memory_bytes() >= needed) return;
    const bool growing = index.growing && !wrap.rows.empty();
    wrap.rows.reserve(std::max<std::uint64_t>(index.expected_lines, growing ? needed + needed / 2 : needed));
}

void compute_wrap(std::string_view text, const TextLineIndex& index, TextWrap& wrap) {
    wrap.rows.clear();
    wrap.checkpoints.clear();
    reserve_rows(index, wrap);
    wrap_lines(text, index, wrap);
}

// The wrap's last line again from its last checkpoint (the rows before it ended inside the
// line, where the text that came cannot move them), then the new lines.
void extend_wrap(std::string_view text, const TextLineIndex& index, TextWrap& wrap, bool last_line_grew) {
    const std::uint64_t covered = wrap.rows.lines();
    if (covered == index.line_count() && !last_line_grew) return;
    reserve_rows(index, wrap);
    if (last_line_grew && covered > 0) {
        const std::uint64_t line = covered - 1;
        TextWrap::Checkpoints marks{line, {}};
        std::uint64_t pos = line_bytes(text, index, line).begin;
        std::uint64_t line_rows = 0;
        if (!wrap.checkpoints.empty() && wrap.checkpoints.back().line == line) {
            marks = std::move(wrap.checkpoints.back());
            wrap.checkpoints.pop_back();
            line_rows = marks.offsets.size() * CHECKPOINT_ROWS;
            pos = marks.offsets.back();
            marks.offsets.pop_back();  // laid out again from there, and marked again
        }
        wrap.rows.pop_back();
        wrap.rows.push_back(wrap_line(text, index, wrap, line, pos, line_rows, std::move(marks)));
    }
    wrap_lines(text, index, wrap);
}

}  // namespace

bool is_caret_control(char32_t c) { return (c < 0x20 && c != U'\t') || c == 0x7F; }

CellWidths::CellWidths() : bmp_(std::shared_ptr<void>(), &bmp_traits()) {}

CellWidths::CellWidths(const CharacterSet& ambiguous_wide) {
    auto bmp = std::make_shared<std::array<std::uint8_t, 0x10000>>(bmp_traits());
    ambiguous_wide.for_each([&](char32_t c) {
        if (c < 0x10000) {
            if (widens(c, (*bmp)[c])) (*bmp)[c] = traits_from_unicode(c, true);
        } else if (widens(c, traits_from_unicode(c))) {
            wide_above_bmp_.push_back(c);  // in order: for_each visits members ascending
        }
    });
    bmp_ = std::move(bmp);
}

std::uint8_t CellWidths::traits_above_bmp(char32_t c) const {
    if (c > 0x10FFFF) return 1;
    return traits_from_unicode(c, std::binary_search(wide_above_bmp_.begin(), wide_above_bmp_.end(), c));
}

const CellWidths& unicode_cell_widths() {
    static const CellWidths widths;
    return widths;
}

int cell_width(char32_t c) { return unicode_cell_widths().of(c); }


void build_line_index(std::string_view text, TextLineIndex& index) {
    // Sized exactly before it is filled: a file of line feeds has as many lines as bytes,
    // and growing by doubling would hold the old and the new list at once.
    const std::size_t lines = count_lines(text) + 1;
    LineFacts facts;
    reserve_on_huge_pages(facts.starts, lines);
    facts.printable_ascii.reserve(lines);
    facts.cells_at_most.reserve(lines);
    index.characters = std::make_unique<CharacterSet>();
    scan_lines(text, 0, text.size(), false, *index.characters, nullptr, facts);  // plain lines have none to note
    facts.starts.push_back(text.size());
    index.line_starts = std::move(facts.starts);
    index.printable_ascii = std::move(facts.printable_ascii);
    index.cells_at_most = std::move(facts.cells_at_most);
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

std::uint64_t row_end(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns, const CellWidths& widths) {
    // Cells first, break rules only for a row that overflows: most lines fit in one row.
    int column = 0;
    std::uint64_t zero_width = 0;
    const std::uint64_t zero_width_limit = max_row_zero_width(columns);
    std::uint64_t pos = begin;
    const auto& bmp = widths.bmp();
    while (pos < line_end) {
        const std::uint64_t here = pos;
        const char32_t c = next_code_point(text, pos);
        const int cells = c == U'\t' ? TAB_COLUMNS - column % TAB_COLUMNS : traits_of(bmp, widths, c) & WIDTH_MASK;
        if (column > 0 && column + cells > columns) {
            // Spaces at the edge hang past it rather than start the next row, up to a second
            // row's width, so a huge run of them still makes rows of bounded length.
            if (c != U' ' && c != U'\t') return last_break_before(text, begin, here, widths);
            if (column + cells > 2 * columns) return here;
        }
        // Marks and format characters take no cell, so only their count can end a row that
        // holds millions of them.
        if (cells == 0 && ++zero_width > zero_width_limit) return last_break_before(text, begin, here, widths);
        column += cells;
    }
    return line_end;
}

const TextWrap& wrap_for(std::string_view text, TextLayoutCache& cache, int columns) {
    columns = std::max(columns, 1);
    ++cache.use_counter;
    for (TextWrap& wrap : cache.wraps) {
        if (wrap.columns == columns) {
            wrap.last_used = cache.use_counter;
            return wrap;
        }
    }
    if (cache.wraps.size() >= MAX_CACHED_WRAPS) {
        const auto oldest = std::min_element(cache.wraps.begin(), cache.wraps.end(),
                                             [](const TextWrap& a, const TextWrap& b) { return a.last_used < b.last_used; });
        cache.wraps.erase(oldest);
    }
    TextWrap& wrap = cache.wraps.emplace_back();
    wrap.columns = columns;
    wrap.widths = cache.widths != nullptr ? cache.widths.get() : &unicode_cell_widths();
    wrap.last_used = cache.use_counter;
    compute_wrap(text, cache.index, wrap);
    return wrap;
}

void extend_wraps(std::string_view text, TextLayoutCache& cache, bool last_line_grew) {
    // Only the wrap in view goes on: extending every cached one would multiply the work while
    // the text grows (the first frame may even have laid out with a stand-in font's cells).
    std::erase_if(cache.wraps, [&](const TextWrap& wrap) { return wrap.columns != cache.scroll_columns; });
    for (TextWrap& wrap : cache.wraps) extend_wrap(text, cache.index, wrap, last_line_grew);
}

void set_cell_widths(TextLayoutCache& cache, std::shared_ptr<const CellWidths> widths) {
    cache.widths = std::move(widths);
    cache.wraps.clear();
}

RowCursor locate_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, std::uint64_t row) {
    const std::uint64_t line = wrap.rows.line_of_row(row);
    RowCursor cursor{line, row - wrap.rows.rows_before(line), 0, 0, wrap.widths};
    const ByteRange bytes = line_bytes(text, index, line);
    const bool ascii = index.printable_ascii[line];
    std::uint64_t pos = bytes.begin;
    std::uint64_t walked = 0;
    const std::uint64_t checkpoint = cursor.row_in_line / CHECKPOINT_ROWS;
    if (checkpoint > 0) {
        const auto marks = std::lower_bound(wrap.checkpoints.begin(), wrap.checkpoints.end(), line,
                                            [](const TextWrap::Checkpoints& m, std::uint64_t l) { return m.line < l; });
        if (marks != wrap.checkpoints.end() && marks->line == line && checkpoint - 1 < marks->offsets.size()) {
            pos = marks->offsets[checkpoint - 1];
            walked = checkpoint * CHECKPOINT_ROWS;
        }
    }
    for (; walked < cursor.row_in_line && pos < bytes.end; ++walked) pos = end_of_row(text, ascii, pos, bytes.end, wrap);
    cursor.begin = pos;
    cursor.end = end_of_row(text, ascii, pos, bytes.end, wrap);
    return cursor;
}

RowCursor next_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, const RowCursor& row) {
    const std::uint64_t rows_in_line = wrap.rows.rows_of(row.line);
    const bool same_line = row.row_in_line + 1 < rows_in_line;
    const std::uint64_t line = same_line ? row.line : row.line + 1;
    const ByteRange bytes = line_bytes(text, index, line);
    RowCursor next{line, same_line ? row.row_in_line + 1 : 0, same_line ? row.end : bytes.begin, 0, wrap.widths};
    next.end = end_of_row(text, index.printable_ascii[line], next.begin, bytes.end, wrap);
    return next;
}

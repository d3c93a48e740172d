#include "viewer/text_line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define BRISKLET_LINE_SCAN_SSE2 1
#else
#define BRISKLET_LINE_SCAN_SSE2 0
#endif

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/utf8.h"
#include "platform/platform.h"
#include "viewer/text_grid_layout.h"

namespace {

// The high bit of each of the 8 bytes that is not printable ASCII (0x20..0x7E). Borrows and
// carries start only at such a byte, so the lowest flag is always exact.
std::uint64_t unprintable_flags(std::uint64_t x) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGH = 0x8080808080808080ull;
    const std::uint64_t below_space = (x - ONES * 0x20) & ~x;  // high bit set for bytes < 0x20 (when < 0x80)
    const std::uint64_t at_or_above_del = x + ONES;              // high bit set for bytes >= 0x7F
    return (x | below_space | at_or_above_del) & HIGH;
}

// The first byte at or after `pos` outside printable ASCII, or `size`. A line feed is one, so
// this single pass finds both the end of a plain line and whether it is plain. Where SSE2 is
// there (every x86-64), 32 bytes a step: a byte is outside when, less 0x20, it is 0x5F or more.
std::size_t first_unprintable(const char* data, std::size_t pos, std::size_t size) {
#if BRISKLET_LINE_SCAN_SSE2
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i outside = _mm_set1_epi8(0x5F);
    const auto outside_bits = [&](std::size_t at) {
        const __m128i shifted = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), space);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(shifted, outside), shifted)));
    };
    for (; pos + 32 <= size; pos += 32) {
        const unsigned low = outside_bits(pos), high = outside_bits(pos + 16);
        if ((low | high) != 0) return pos + static_cast<std::size_t>(std::countr_zero(low | high << 16));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; pos + 8 <= size; pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            if (const std::uint64_t flags = unprintable_flags(word); flags != 0)
                return pos + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        }
    }
    for (; pos < size; ++pos)
        if (static_cast<unsigned char>(data[pos]) < 0x20 || static_cast<unsigned char>(data[pos]) > 0x7E) return pos;
    return size;
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The well-formed sequence of two to four bytes at `p` (Unicode table 3-7), or 0 bytes when
// it is not one. Inline for the lines of Japanese text, where every character comes here.
std::size_t well_formed_length(const unsigned char* p, const unsigned char* end, char32_t& c) {
    const unsigned char lead = p[0];
    const std::size_t room = static_cast<std::size_t>(end - p);
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (room < 2 || !continuation(p[1])) return 0;
        c = static_cast<char32_t>(lead & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (room < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F)) return 0;
        c = static_cast<char32_t>(lead & 0x0F) << 12 | static_cast<char32_t>(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (room < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F)) return 0;
        c = static_cast<char32_t>(lead & 0x07) << 18 | static_cast<char32_t>(p[1] & 0x3F) << 12 |
            static_cast<char32_t>(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

struct LineEnd {
    std::size_t next = 0;     // the first byte after the line (and its line feed)
    std::uint64_t cells = 0;  // at most, as TextLineIndex::cells_at_most counts them
};

// Cells a character not in printable ASCII takes at most: a tab eight, a control character two
// (caret notation), any other character two (wide, or ambiguous drawn wide).
constexpr std::uint64_t TAB_CELLS_AT_MOST = 8;
constexpr std::uint64_t OTHER_CELLS_AT_MOST = 2;

// The rest of a line that is not plain ASCII, from `pos`: each character looked at once.
LineEnd scan_mixed_line(std::string_view text, std::size_t pos, std::size_t end, CharacterSet& seen,
                        std::vector<char32_t>* fresh, bool& well_formed) {
    const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
    LineEnd line;
    const auto skip_printable = [&](std::size_t from) {
        const std::size_t stop = first_unprintable(text.data(), from, end);
        line.cells += stop - from;
        return stop;
    };
    while (pos < end) {
        const unsigned char byte = data[pos];
        if (byte == '\n') {
            line.next = pos + 1;
            return line;
        }
        if (byte < 0x80) {
            // The CR of a CR LF is no character of the line.
            const bool line_break_cr = byte == '\r' && pos + 1 < end && data[pos + 1] == '\n';
            if (!line_break_cr) line.cells += byte == '\t' ? TAB_CELLS_AT_MOST : OTHER_CELLS_AT_MOST;
            pos = skip_printable(pos + 1);
            continue;
        }
        char32_t c = 0;
        std::size_t length = well_formed_length(data + pos, data + end, c);
        if (length == 0) {
            well_formed = false;
            std::size_t next = pos;
            c = utf8::decode_next(text.substr(0, end), next);
            length = next - pos;
        }
        pos += length;
        line.cells += OTHER_CELLS_AT_MOST;
        const char32_t shown = display_character(c);
        if (seen.insert(shown) && fresh != nullptr) fresh->push_back(shown);
        if (pos < end && data[pos] < 0x80) pos = skip_printable(pos);
    }
    line.next = end;
    return line;
}

std::uint8_t saturated(std::uint64_t cells) { return static_cast<std::uint8_t>(std::min<std::uint64_t>(cells, CELLS_AT_MOST_LIMIT)); }

}  // namespace

void scan_lines(std::string_view text, std::uint64_t begin, std::uint64_t end, bool continues, CharacterSet& seen,
                std::vector<char32_t>* fresh, LineFacts& facts) {
    const char* const data = text.data();
    std::size_t pos = begin;
    bool first = true;
    while (pos < end) {
        const std::size_t stop = first_unprintable(data, pos, end);
        LineEnd line;
        bool printable = true;
        if (stop < end && data[stop] == '\n') {
            line.next = stop + 1;
        } else if (stop + 1 < end && data[stop] == '\r' && data[stop + 1] == '\n') {
            line.next = stop + 2;  // CR LF ends a line; a lone CR is shown
        } else if (stop == end) {
            line.next = end;  // the line goes on past the stretch, or the text ends without a line feed
        } else {
            line = scan_mixed_line(text, stop, end, seen, fresh, facts.well_formed);
            printable = false;
        }
        line.cells += stop - pos;
        if (first && continues) {
            facts.continued = true;
            facts.continued_printable_ascii = printable;
            facts.continued_cells_at_most = saturated(line.cells);
        } else {
            facts.starts.push_back(pos);
            facts.printable_ascii.push_back(printable);
            facts.cells_at_most.push_back(saturated(line.cells));
        }
        first = false;
        pos = line.next;
    }
}

StretchEnd stretch_end(std::string_view text, std::uint64_t from, std::uint64_t end, std::uint64_t bytes) {
    const std::uint64_t nominal = from + bytes;
    if (nominal >= end) return {end, false};
    const std::uint64_t search_end = std::min(end, nominal + bytes);
    const void* found = std::memchr(text.data() + nominal, '\n', search_end - nominal);
    if (found != nullptr) return {static_cast<std::uint64_t>(static_cast<const char*>(found) - text.data()) + 1, false};
    if (search_end == end) return {end, false};
    const auto inside_character = [&](std::uint64_t at) { return utf8::is_continuation(text[at]) || text[at - 1] == '\r'; };
    std::uint64_t cut = search_end;
    while (cut > from + 1 && inside_character(cut)) --cut;
    if (cut == from + 1 && inside_character(cut)) {  // a stretch shorter than a character: past it instead
        cut = search_end;
        while (cut < end && inside_character(cut)) ++cut;
    }
    return {cut, cut < end};
}

void append_lines(TextLineIndex& index, const LineFacts& facts, std::uint64_t end) {
    const std::uint64_t needed = index.line_count() + facts.starts.size() + 1;
    if (index.line_starts.memory_bytes() < needed * sizeof(std::uint32_t)) {
        // Past the guess, by half again: never a copy for every stretch.
        const std::uint64_t wanted = std::max<std::uint64_t>(index.expected_lines + 1, needed + needed / 2);
        index.line_starts.reserve(wanted);
        platform::advise_huge_pages(index.line_starts.storage(), index.line_starts.memory_bytes());
        index.printable_ascii.reserve(wanted);
        index.cells_at_most.reserve(wanted);
    }
    if (!index.line_starts.empty()) index.line_starts.pop_back();
    if (facts.continued && !index.printable_ascii.empty()) {
        const std::size_t last = index.printable_ascii.size() - 1;
        index.printable_ascii.set(last, index.printable_ascii[last] && facts.continued_printable_ascii);
        index.cells_at_most[last] = saturated(std::uint64_t{index.cells_at_most[last]} + facts.continued_cells_at_most);
    }
    index.line_starts.append(facts.starts);
    index.printable_ascii.append(facts.printable_ascii);
    index.cells_at_most.insert(index.cells_at_most.end(), facts.cells_at_most.begin(), facts.cells_at_most.end());
    index.line_starts.push_back(end);
    index.built = true;
}

#pragma once
// Helpers for the matcher's tests: texts with their expected matches marked in place, and a
// plain reference search to hold the fast one against.

#include <string>
#include <string_view>
#include <vector>

#include "codec/text_folding.h"
#include "codec/text_search.h"
#include "core/utf8.h"

namespace text_search_testing {

// A text written with each expected match between ⟦ and ⟧ (the markers are not part of it).
struct Marked {
    std::string text;
    std::vector<ByteRange> matches;
};

inline Marked unmark(std::string_view marked) {
    constexpr std::string_view OPEN = "\u27E6", CLOSE = "\u27E7";
    Marked out;
    std::size_t begin = 0;
    for (std::size_t pos = 0; pos < marked.size();) {
        if (marked.substr(pos).starts_with(OPEN)) {
            begin = out.text.size();
            pos += OPEN.size();
        } else if (marked.substr(pos).starts_with(CLOSE)) {
            out.matches.push_back({begin, out.text.size()});
            pos += CLOSE.size();
        } else {
            out.text += marked[pos++];
        }
    }
    return out;
}

// Character by character from every place a character begins: fold the characters from
// there until the folded text is as long as the query's, compare, and check what follows.
// Slow and plain; it shares only the folding with the matcher.
inline std::vector<ByteRange> reference_matches(std::string_view text, const TextMatcher& matcher) {
    const CharacterFolding& folding = CharacterFolding::shared(matcher.case_sensitive() ? CaseMode::Match : CaseMode::Ignore);
    const std::string& pattern = matcher.folded_query();
    const auto character_at = [&](std::size_t pos, std::size_t& next) {
        next = pos;
        const char32_t c = utf8::decode_next(text, next);
        const bool ill_formed = c == utf8::REPLACEMENT_CHARACTER && text.substr(pos, next - pos) != "\xEF\xBF\xBD";
        return ill_formed ? std::string() : fold_text(text.substr(pos, next - pos), folding);
    };
    std::vector<ByteRange> out;
    std::size_t start = 0;
    while (start < text.size() && !pattern.empty()) {
        std::string folded;
        std::size_t pos = start, next = start;
        while (pos < text.size() && folded.size() < pattern.size()) {
            const std::string one = character_at(pos, next);
            if (one.empty()) break;
            folded += one;
            pos = next;
        }
        bool clean_end = true;
        if (pos < text.size()) {
            const std::string after = character_at(pos, next);
            std::size_t first = 0;
            clean_end = after.empty() || combining_class(utf8::decode_next(after, first)) == 0;
        }
        if (folded == pattern && clean_end) {
            out.push_back({start, pos});
            start = pos;
        } else {
            utf8::decode_next(text, start);
        }
    }
    return out;
}

// A text of the characters the matcher treats specially, in an order fixed by `seed`.
inline std::string mixed_text(std::size_t pieces, unsigned seed) {
    static const char* const PIECES[] = {
        "a", "b", "A", "B", "k", "K", "\u212A", "s", "S", "\u00DF", "\u1E9E", "\u00E9", "e\u0301", "e", "E",
        "\uFF76", "\uFF9E", "\u30AC", "\u30AB", "\uFF21\uFF22", "\uFF41", "\uFB03", "f", "i", " ", "\u3000",
        "\xFF", "\xE3\x81", "\u65E5\u672C", "\xEF\xBF\xBD", "\u03C2", "\u03C3", "\u03A3", "1", "\uFF11", "\n",
        "request ", "Request ", "\u30E6\u30FC\u30B6\u30FC ", "\u00C4", "a\u0308"};
    std::string out;
    unsigned state = seed;
    for (std::size_t i = 0; i < pieces; ++i) {
        state = state * 1103515245u + 12345u;
        out += PIECES[(state >> 16) % std::size(PIECES)];
    }
    return out;
}

// Queries over mixed_text: ASCII, capitals, look-alikes, kana with and without sound marks,
// a lone combining mark, U+FFFD.
inline const char* const MIXED_QUERIES[] = {
    "a", "ab", "aB", "k", "ss", "s", "\u00DF", "\u00E9", "e", "\uFF76\uFF9E", "\u30AB", "\u30AC", "ab ", "ffi", "f",
    "\u65E5\u672C", "\uFFFD", "\u03C3", "\u03A3", "1", "\uFF11a", "\uFF76", "\uFF9E", "request", "Request",
    "\u30E6\u30FC\u30B6\u30FC", "\u00E4", "AB", "\uFF21"};

}  // namespace text_search_testing

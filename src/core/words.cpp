/*
 * Finds the run of same-class characters around a byte offset in UTF-8 text. One character is
 * decoded and classified first, then the span grows backwards and forwards while neighbours share
 * its class. Nothing is kept between calls.
 */
#include "core/words.h"

#include <cstdint>

#include "core/utf8.h"

namespace {

enum class WordClass : std::uint8_t { Space, Word, Han, Hiragana, Katakana, Punctuation, Broken };

// The first matching test wins: U+3000 and U+3005 must be taken as Space and Han before the
// U+3000..U+303F punctuation range claims them.
WordClass class_of(char32_t c) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000 || c == 0xA0) return WordClass::Space;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return WordClass::Word;
    if (c < 0x80) return WordClass::Punctuation;
    if (c >= 0x3041 && c <= 0x309F) return WordClass::Hiragana;
    if ((c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F)) return WordClass::Katakana;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005 ||
        (c >= 0x20000 && c <= 0x3FFFF))
        return WordClass::Han;
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0x2000 && c <= 0x206F)) return WordClass::Punctuation;
    if (c >= 0xFF10 && c <= 0xFF5A) return WordClass::Word;  // full-width digits and letters
    return WordClass::Word;  // letters of other scripts, accented Latin
}

struct Character {
    std::size_t begin;
    std::size_t end;
    WordClass kind;
};

Character character_at(std::string_view text, std::size_t begin) {
    std::size_t end = begin;
    const char32_t c = utf8::decode_next(text, end);
    // A correctly encoded U+FFFD decodes to the same value as ill-formed input; only the bytes
    // consumed tell them apart.
    const bool broken = c == utf8::REPLACEMENT_CHARACTER && text.substr(begin, end - begin) != "\xEF\xBF\xBD";
    return Character{begin, end, broken ? WordClass::Broken : class_of(c)};
}

}  // namespace

WordSpan word_around(std::string_view text, std::size_t offset) {
    if (text.empty()) return {};
    if (offset >= text.size()) offset = text.size() - 1;
    const Character hit = character_at(text, utf8::character_start(text, offset + 1));
    if (hit.kind == WordClass::Broken) return {hit.begin, hit.end};
    WordSpan span{hit.begin, hit.end};
    while (span.begin > 0) {
        const Character before = character_at(text, utf8::character_start(text, span.begin));
        // Stepping back over a stray continuation byte can reach a character that ends short of
        // the span: for "a", 0x80, "b" with the span at 2, "a" ends at 1, so the run stops.
        if (before.kind != hit.kind || before.end != span.begin) break;
        span.begin = before.begin;
    }
    while (span.end < text.size()) {
        // Decoding starts exactly at the span's end and always advances, so no gap can arise here.
        const Character after = character_at(text, span.end);
        if (after.kind != hit.kind) break;
        span.end = after.end;
    }
    return span;
}

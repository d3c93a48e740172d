#include "core/natural_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/utf8.h"

namespace {

// A name is read as a sequence of pieces, each string on its own: a run of digits, or one
// character. Pieces order as: characters below '0', then numbers by value, then the
// characters above '9' (non-digit characters never fall inside '0'..'9'), so the comparison
// of two names is a lexicographic one over a total order of pieces, and sorting with it is
// sound.
struct Piece {
    bool number = false;
    char32_t character = 0;     // folded; for a number, unused
    std::string_view digits;    // for a number: its bytes, leading zeros skipped
    std::size_t digit_count = 0;  // significant digits
};

// The value 0-9 of the digit at `pos` and its byte length, or length 0 for none.
struct Digit {
    int value = 0;
    std::size_t length = 0;
};

Digit digit_at(std::string_view text, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= '0' && byte <= '9') return Digit{byte - '0', 1};
    // U+FF10..U+FF19, FULLWIDTH DIGIT ZERO..NINE: EF BC 90..99.
    if (byte == 0xEF && pos + 2 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0xBC) {
        const auto last = static_cast<unsigned char>(text[pos + 2]);
        if (last >= 0x90 && last <= 0x99) return Digit{last - 0x90, 3};
    }
    return Digit{};
}

char32_t fold_case(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek capitals
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width Latin capitals
    return c;
}

// The piece at `pos`, advancing `pos` past it.
Piece next_piece(std::string_view text, std::size_t& pos) {
    Piece piece;
    Digit digit = digit_at(text, pos);
    if (digit.length == 0) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        piece.character = byte < 0x80 ? text[pos++] : utf8::decode_next(text, pos);
        piece.character = fold_case(piece.character);
        return piece;
    }
    piece.number = true;
    // The digits are kept as the bytes they are; their values are read again when compared.
    while (digit.length != 0 && digit.value == 0) {
        pos += digit.length;
        digit = pos < text.size() ? digit_at(text, pos) : Digit{};
    }
    const std::size_t begin = pos;
    while (digit.length != 0) {
        pos += digit.length;
        ++piece.digit_count;
        digit = pos < text.size() ? digit_at(text, pos) : Digit{};
    }
    piece.digits = text.substr(begin, pos - begin);
    return piece;
}

int compare_numbers(const Piece& a, const Piece& b) {
    if (a.digit_count != b.digit_count) return a.digit_count < b.digit_count ? -1 : 1;
    std::size_t i = 0, j = 0;
    while (i < a.digits.size() && j < b.digits.size()) {
        const Digit x = digit_at(a.digits, i);
        const Digit y = digit_at(b.digits, j);
        if (x.value != y.value) return x.value < y.value ? -1 : 1;
        i += x.length;
        j += y.length;
    }
    return 0;
}

int compare_pieces(const Piece& a, const Piece& b) {
    if (a.number && b.number) return compare_numbers(a, b);
    // A number against a character sits where the digits are.
    const char32_t x = a.number ? U'0' : a.character;
    const char32_t y = b.number ? U'0' : b.character;
    if (x != y) return x < y ? -1 : 1;
    return 0;
}

int compare_bytes(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Where the two names start to differ, moved back to just after an ASCII character that is no
// digit: up to there both are the same pieces, so the comparison can begin there. (A folder's
// names share long beginnings: "IMG_0".)
std::size_t shared_pieces_end(std::string_view a, std::string_view b) {
    std::size_t end = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    while (end > 0) {
        const auto byte = static_cast<unsigned char>(a[end - 1]);
        if (byte < 0x80 && (byte < '0' || byte > '9')) break;
        --end;
    }
    return end;
}

}  // namespace

int natural_compare(std::string_view a, std::string_view b) {
    std::size_t i = shared_pieces_end(a, b), j = i;
    while (i < a.size() && j < b.size()) {
        const Piece x = next_piece(a, i);
        const Piece y = next_piece(b, j);
        if (const int order = compare_pieces(x, y); order != 0) return order;
    }
    if (i < a.size()) return 1;  // `b` ran out first: it is a prefix, piece by piece
    if (j < b.size()) return -1;
    return compare_bytes(a, b);
}

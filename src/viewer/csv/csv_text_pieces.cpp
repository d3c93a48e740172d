#include "viewer/csv/csv_text_pieces.h"

#include "codec/text_decoding.h"
#include "core/utf8.h"

namespace {

bool is_utf16(std::string_view name) { return name == "UTF-16LE" || name == "UTF-16BE"; }

// Bytes of the UTF-8 sequence a lead byte begins; 1 for a byte that begins none.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// Before the last character when it may be incomplete. In valid UTF-8 a byte that is no
// continuation byte starts a character; in ill-formed UTF-8 it ends every maximal ill-formed
// subsequence before it, so cutting before it (or after a sequence complete by its length)
// changes neither validity nor what replaces the ill-formed bytes. Four continuation bytes in
// a row at the end belong to no sequence reaching past the end.
std::size_t utf8_piece_cut(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const std::size_t at = size - back;
        if (utf8::is_continuation(bytes[at])) continue;
        return at + sequence_length(static_cast<unsigned char>(bytes[at])) <= size ? size : at;
    }
    return size;
}

namespace {

// After the last line feed unit: no surrogate pair is cut, and each piece starts on a unit.
std::size_t utf16_cut(std::string_view bytes, bool big_endian) {
    for (std::size_t at = bytes.size() & ~std::size_t{1}; at >= 2; at -= 2) {
        const char high = bytes[at - (big_endian ? 2 : 1)];
        const char low = bytes[at - (big_endian ? 1 : 2)];
        if (high == '\0' && low == '\n') return at;
    }
    return 0;
}

// After the last line feed: in every legacy encoding read here but ISO-2022-JP, byte 0A is a
// line feed wherever it stands (never part of a multi-byte character, so no decoder holds a
// character open across it) and the decoders keep no state from one character to the next.
std::size_t line_feed_cut(std::string_view bytes) {
    const std::size_t found = bytes.rfind('\n');
    return found == std::string_view::npos ? 0 : found + 1;
}

}  // namespace

CsvEncoding encoding_from_marks(std::string_view head) {
    if (head.size() >= 3 && head.starts_with("\xEF\xBB\xBF")) return CsvEncoding{CsvEncoding::Form::MarkedUtf8, "", 3};
    const bool little = head.starts_with("\xFF\xFE");
    if (little || head.starts_with("\xFE\xFF")) {
        // The decode algorithm looks for a mark once more after the first.
        const std::string_view rest = head.substr(2);
        if (rest.size() >= 3 && rest.starts_with("\xEF\xBB\xBF")) return CsvEncoding{CsvEncoding::Form::MarkedUtf8, "", 5};
        if (rest.starts_with("\xFF\xFE")) return CsvEncoding{CsvEncoding::Form::Legacy, "UTF-16LE", 4};
        if (rest.starts_with("\xFE\xFF")) return CsvEncoding{CsvEncoding::Form::Legacy, "UTF-16BE", 4};
        return CsvEncoding{CsvEncoding::Form::Legacy, little ? "UTF-16LE" : "UTF-16BE", 2};
    }
    return CsvEncoding{};
}

std::size_t piece_cut(const CsvEncoding& encoding, std::string_view bytes) {
    if (encoding.form != CsvEncoding::Form::Legacy) return utf8_piece_cut(bytes);
    if (is_utf16(encoding.name)) return utf16_cut(bytes, encoding.name == "UTF-16BE");
    // Its decoder carries a shift state from line to line: decoded whole.
    if (encoding.name == "ISO-2022-JP") return 0;
    return line_feed_cut(bytes);
}

void decode_piece(const CsvEncoding& encoding, std::string& piece) {
    if (encoding.form != CsvEncoding::Form::Legacy) return;
    piece = decode_with_encoding(piece, encoding.name);
}

#pragma once
// A CSV file's bytes as UTF-8 text a piece at a time, decoded exactly as decode_text decodes
// the whole file: the byte-order marks are looked at first, UTF-8 is taken as it is once every
// piece proves valid, and anything else is decoded with the encoding the detector names. Each
// piece ends where decoding it alone gives the same characters as decoding the whole file (a
// character boundary, or a line feed), so pieces are decoded apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the bytes become text.
struct CsvEncoding {
    enum class Form {
        Utf8,           // no mark: taken as it is while valid; a piece that is not sends the read back to Legacy
        MarkedUtf8,     // after a UTF-8 mark: ill-formed bytes become U+FFFD
        Legacy,         // `name` (a WHATWG encoding, UTF-16 among them); empty: still to be detected
    };
    Form form = Form::Utf8;
    std::string name;
    std::uint64_t skip = 0;  // mark bytes before the text
};

// The encoding the marks at the start of a file say (decode_text's first three checks), from
// at least the first 5 bytes (fewer only for a shorter file).
CsvEncoding encoding_from_marks(std::string_view head);

// Where `bytes` may end for a piece of text in `encoding` when more follows: the rest goes to
// the next piece. 0: nowhere yet, more bytes are needed.
std::size_t piece_cut(const CsvEncoding& encoding, std::string_view bytes);

// piece_cut for UTF-8: it looks at the last 4 bytes only, so the cut at a point of a file
// follows from the 4 bytes before it.
std::size_t utf8_piece_cut(std::string_view bytes);

// Bytes of the start of a file the detector's first guess comes from: more than the short
// texts it looks at twice, so its guess is the one for a long file.
inline constexpr std::size_t GUESS_SAMPLE_BYTES = 256 * 1024;

// The piece as UTF-8: decoded from a legacy encoding or UTF-16; UTF-8 is left in place (its
// checks happen where the piece is parsed, see csv_feed.cpp).
void decode_piece(const CsvEncoding& encoding, std::string& piece);

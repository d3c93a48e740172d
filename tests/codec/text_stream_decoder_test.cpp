// A text decoded in pieces, as a long file is read a stretch at a time, must come out exactly
// as the whole text decoded at once, wherever the pieces are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/text_decoding.h"

namespace {

using namespace std::string_literals;

// Feeds one decoder the bytes between successive cuts, collecting everything in one string. The
// cuts must rise and stay within the bytes: with a smaller cut after a larger one, cut - from
// would wrap and bytes would be decoded twice.
std::string decode_in_pieces(std::string_view encoding, const std::string& bytes, const std::vector<std::size_t>& cuts) {
    TextStreamDecoder decoder(encoding);
    std::string out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        decoder.decode(std::string_view(bytes).substr(from, cut - from), false, out);
        from = cut;
    }
    // Only this call says that the text ends here, so it is made even when no bytes are left.
    // Until then an unfinished character may still be completed by the next piece; now it has to
    // be settled, as with the \xE6\x97 that ends the second sample.
    decoder.decode(std::string_view(bytes).substr(from), true, out);
    return out;
}

struct Sample {
    const char* name;
    const char* encoding;
    // Samples with zero bytes are written with the s suffix; built from a plain literal, the
    // string would stop at the first zero.
    std::string bytes;
};

// Characters of one, two, three and four bytes, errors, and lead bytes right before a cut.
const Sample SAMPLES[] = {
    {"UTF-8 with ill-formed bytes", "UTF-8", "a\xE3\x81\x82" "b\xFF\xE3\x81\xF0\x9F\x98\x80\xED\xA0\x80\xC2\n\xE0\x80\x80z\xF4\x90"},
    {"UTF-8 ending in an open character", "UTF-8", "x\xE6\x97\xA5\xE6\x97"},
    {"UTF-16LE with pairs, lone halves and an odd byte", "UTF-16LE", "A\0\x3D\xD8\x00\xDE\x3D\xD8" "B\0\x00\xDE\x42\x30" "C"s},
    {"UTF-16BE ending in a high surrogate", "UTF-16BE", "\0A\xD8\x3D\xDE\x00\0\n\xD8\x3D"s},
    {"Shift_JIS with half-width kana and a broken pair", "Shift_JIS", "\x93\xFA\x96\x7B\xB1\xB2 a\x82\xA0\x81\x7F\x82\n\x82"},
    {"EUC-JP", "EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\x8E\xB1 x\xA4\xA2\xA4"},
    {"windows-1252 and its C1 holes", "windows-1252", "caf\xE9 \x80\x81\x8D\x9D\xFF"},
    {"ISO-2022-JP, decoded by ICU alone", "ISO-2022-JP", "a\x1B$BF|K\\\x1B(Bb\x1B$B$\"\x1B(B\n"},
    {"gb18030 with four-byte characters", "gb18030", "\xD6\xD0\xCE\xC4\x81\x30\x81\x30 \x95\x32\x82\x36\x81"},
    {"Big5", "Big5", "\xA4\xA4\xA4\xE5 \xA6\x72\xA4"},
};

TEST(TextStreamDecoder, EveryCutGivesTheWholeDecode) {
    for (const Sample& sample : SAMPLES) {
        SCOPED_TRACE(sample.name);
        const std::string whole = decode_with_encoding(sample.bytes, sample.encoding);
        // Cut 0 makes the first piece empty and a cut at the size makes the last one empty;
        // neither may change the result.
        for (std::size_t cut = 0; cut <= sample.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(decode_in_pieces(sample.encoding, sample.bytes, {cut}), whole);
        }
        // The cuts run from 1 to size - 1, so each call gets exactly one byte and the last byte
        // arrives together with the end flag.
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < sample.bytes.size(); ++cut) every_byte.push_back(cut);
        EXPECT_EQ(decode_in_pieces(sample.encoding, sample.bytes, every_byte), whole) << "one byte a piece";
    }
}

// In the repeated text the unfinished tail of one copy runs into the head of the next, so broken
// characters also occur in mid-text. The generator has a fixed seed, and a failing round comes
// back on the next run.
TEST(TextStreamDecoder, LongTextsCutAtRandom) {
    std::mt19937 random(7);
    for (const Sample& sample : SAMPLES) {
        SCOPED_TRACE(sample.name);
        std::string bytes;
        for (int i = 0; i < 400; ++i) bytes += sample.bytes;
        const std::string whole = decode_with_encoding(bytes, sample.encoding);
        for (int round = 0; round < 20; ++round) {
            std::vector<std::size_t> cuts;
            // The first cut falls at 0 to 63 and the gaps after it are 1 to 200 bytes, so the cuts
            // rise strictly, as decode_in_pieces needs.
            for (std::size_t at = random() % 64; at < bytes.size(); at += 1 + random() % 200) cuts.push_back(at);
            EXPECT_EQ(decode_in_pieces(sample.encoding, bytes, cuts), whole);
        }
    }
}

TEST(TextStreamDecoder, MarksAtTheStart) {
    struct Case {
        std::string bytes;
        std::string_view encoding;
        std::size_t length;
    };
    // A second mark may follow a UTF-16 one; then the later encoding wins and the length covers
    // both: FF FE EF BB BF gives UTF-8 and 5. If the second is cut short, the first stands, with
    // length 2. After a UTF-8 mark nothing more is taken, so EF BB BF FF FE stays at 3.
    const Case CASES[] = {
        {"", "", 0},
        {"\xEF\xBB", "", 0},
        {"\xEF\xBB\xBF", "UTF-8", 3},
        {"\xEF\xBB\xBF\xFF\xFE", "UTF-8", 3},
        {"\xFF\xFE", "UTF-16LE", 2},
        {"\xFE\xFF" "a", "UTF-16BE", 2},
        {"\xFF\xFE\xEF\xBB\xBF", "UTF-8", 5},
        {"\xFF\xFE\xEF\xBB", "UTF-16LE", 2},
        {"\xFF\xFE\xFE\xFF", "UTF-16BE", 4},
        {"\xFE\xFF\xFF\xFE", "UTF-16LE", 4},
        {"plain", "", 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.bytes);
        const TextMark mark = find_text_mark(c.bytes);
        EXPECT_EQ(mark.encoding, c.encoding);
        EXPECT_EQ(mark.length, c.length);
    }
}

}  // namespace

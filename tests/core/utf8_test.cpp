#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Utf8Validation, AgreesWithTheUnicodeTable) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case CASES[] = {
        {"", true},
        {std::string(100, 'a'), true},
        {std::string(37, 'a') + "\xC3\xA9" + std::string(40, 'b'), true},
        {std::string(37, 'a') + "\xC3", false},        // truncated at the end
        {"\xE2\x82", false},                           // truncated three-byte
        {"\xF0\x9F\x98", false},                       // truncated four-byte
        {"\xC0\x80", false},                           // overlong NUL
        {"\xC1\xBF", false},                           // overlong
        {"\xE0\x9F\xBF", false},                       // overlong three-byte
        {"\xE0\xA0\x80", true},                        // U+0800
        {"\xED\x9F\xBF", true},                        // U+D7FF
        {"\xED\xA0\x80", false},                       // surrogate
        {"\xED\xBF\xBF", false},                       // surrogate
        {"\xEF\xBF\xBD", true},                        // U+FFFD written out is a character like any other
        {"a\xEF\xBF\xBD" "b", true},
        {"\xEF\xBF\xBF", true},                        // U+FFFF
        {"\xF0\x8F\xBF\xBF", false},                   // overlong four-byte
        {"\xF0\x90\x80\x80", true},                    // U+10000
        {"\xF4\x8F\xBF\xBF", true},                    // U+10FFFF
        {"\xF4\x90\x80\x80", false},                   // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"\xC3\xA9\xA9", false},                       // one continuation byte too many
        {std::string(64, 'x') + "\xE2\x82\xAC" + std::string(64, 'y') + "\xFF", false},
        {std::string(31, 'x') + "\xE2\x82\xAC" + std::string(29, 'y'), true},  // straddles the 32-byte steps
        {std::string(39, 'x') + "\x80", false},                               // after the word-sized steps
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8::is_valid(c.bytes), c.valid);
    }
}

// The validator is the fast twin of the decoder: a sequence is valid exactly when decoding
// leaves it as it is. Every one- and two-byte string, every three-byte string with a non-ASCII
// lead and every four-byte lead with each second byte are checked.
TEST(Utf8Validation, AgreesWithTheDecoderOnEveryShortString) {
    const auto check = [](const std::string& bytes) {
        if (utf8::is_valid(bytes) != (utf8::sanitize(bytes) == bytes)) ADD_FAILURE() << testing::PrintToString(bytes);
    };
    std::string bytes;
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            check({static_cast<char>(a), static_cast<char>(b)});
            if (a < 0xC0) continue;
            for (int c = 0; c < 256; ++c) {
                check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                if (a < 0xF0) continue;
                for (const char d : {'\x00', 'A', '\x80', '\xBF', '\xC0', '\xFF'})
                    check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), d});
            }
        }
    }
}

// The validator works on blocks of bytes: a sequence, well-formed or not, gives the same
// answer wherever it falls, across a block's edge or at the very end, and amid other
// characters as well as amid ASCII.
TEST(Utf8Validation, AgreesWithTheDecoderAtEveryPosition) {
    const std::string SEQUENCES[] = {
        "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF",   // well-formed
        "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\x80", "\xBF\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF",
        "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xFE",
        "\xC3\xA9\xA9", "\xE3\x81\x82\x82", "\xE3\x41\x82", "\xF0\x9F\x41\x80",
    };
    const std::string FILLERS[] = {"a", "\xE3\x81\x82", "\xC3\xA9", "\xF0\x9F\x98\x80"};
    for (const std::string& filler : FILLERS) {
        std::string background;
        while (background.size() < 140) background += filler;
        for (const std::string& sequence : SEQUENCES) {
            for (std::size_t at = 0; at <= background.size(); at += filler.size()) {
                for (const bool at_end : {false, true}) {
                    const std::string bytes = background.substr(0, at) + sequence + (at_end ? "" : background.substr(at));
                    if (utf8::is_valid(bytes) != (utf8::sanitize(bytes) == bytes))
                        ADD_FAILURE() << testing::PrintToString(bytes) << " at " << at;
                }
            }
        }
    }
}

TEST(Utf8Decode, OneReplacementPerMaximalSubpart) {
    struct Case {
        std::string bytes;
        std::vector<char32_t> code_points;
    };
    const Case CASES[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
        {"\0"s, {0}},
        {"\xEF\xBF\xBD", {0xFFFD}},
        {"\x80\xBF", {0xFFFD, 0xFFFD}},                        // stray continuation bytes, one each
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                        // overlong lead stands alone
        {"\xE0\x80\x41", {0xFFFD, 0xFFFD, U'A'}},              // second byte out of range
        {"\xE2\x82\x41", {0xFFFD, U'A'}},                      // truncated by ASCII: one U+FFFD
        {"\xE2\x82", {0xFFFD}},                                // truncated at the end: one U+FFFD
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},            // surrogate
        {"\xF0\x9F\x98", {0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xC2\x41", {0xFFFD, U'A'}},                          // the ASCII byte is never swallowed
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::vector<char32_t> decoded;
        for (std::size_t pos = 0; pos < c.bytes.size();) decoded.push_back(utf8::decode_next(c.bytes, pos));
        EXPECT_EQ(decoded, c.code_points);
    }
}

TEST(Utf8Encode, RoundTripsAtEveryLengthBoundary) {
    for (const char32_t c : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        std::string text;
        utf8::append(text, c);
        ASSERT_TRUE(utf8::is_valid(text));
        std::size_t pos = 0;
        EXPECT_EQ(utf8::decode_next(text, pos), c);
        EXPECT_EQ(pos, text.size());
        char buffer[4];
        EXPECT_EQ(std::string(buffer, utf8::encode(c, buffer)), text);
    }
}

TEST(Utf8CharacterStart, StepsBackOverAtMostThreeContinuationBytes) {
    struct Case {
        std::string text;
        std::size_t end;
        std::size_t floor;
        std::size_t expected;
    };
    const Case CASES[] = {
        {"ab", 2, 0, 1},
        {"a\xE2\x82\xAC", 4, 0, 1},
        {"\xF0\x9F\x98\x80", 4, 0, 0},
        {"\x80\x80\x80\x80\x80", 5, 0, 1},  // never more than a character's length back
        {"a\xE2\x82\xAC", 4, 2, 2},         // nor below the floor
        {"\xE2\x82\xAC", 2, 0, 0},           // a character cut at `end`
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " end " + std::to_string(c.end));
        EXPECT_EQ(utf8::character_start(c.text, c.end, c.floor), c.expected);
    }
}

// editor.ini lines and table cells share this trim: White_Space is a Unicode property, and
// bytes that only look like a blank (overlong or cut short) are text.
TEST(Utf8Trim, RemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case CASES[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"\u3000\t a b\u00A0\u2003\n", "a b"},
        {"\u0085x\u1680\u2000\u200A\u2028\u2029\u202F\u205F", "x"},
        {"\u200Bx\u200B", "\u200Bx\u200B"},         // zero width space is not White_Space
        {"\u180Ex", "\u180Ex"},                       // left White_Space in Unicode 6.3
        {"\u3000", ""},
        {"金額\u3000", "金額"},
        {" a \u3000 b ", "a \u3000 b"},
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // overlong spaces
        {"x \xE3\x80", "x \xE3\x80"},                 // U+3000 cut short at the end
        {"\xE3\x80 x", "\xE3\x80 x"},
        {"\x80\xA0 x \xA0", "\x80\xA0 x \xA0"},       // continuation bytes of U+00A0 alone
        {"x\xC2\xA0\xA0", "x\xC2\xA0\xA0"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(utf8::trim_white_space(c.text), c.expected);
    }
}

}  // namespace

#include "codec/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"
#include "core/work_signal.h"

namespace {

using namespace std::string_literals;

TEST(DecodeText, MarksValidationAndReplacement) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case CASES[] = {
        {"empty", "", ""},
        {"only a UTF-8 mark", "\xEF\xBB\xBF", ""},
        {"only a UTF-16LE mark", "\xFF\xFE", ""},
        {"only a UTF-16BE mark", "\xFE\xFF", ""},
        {"UTF-8 mark then text", "\xEF\xBB\xBFhello", "hello"},
        {"UTF-8 mark, the rest is not sniffed again", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"UTF-8 mark with an invalid byte inside", "\xEF\xBB\xBF" "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"UTF-8 mark, one U+FFFD per maximal subpart", "\xEF\xBB\xBF\xE3\x81\xFF\xF0\x9F\x98", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 mark, surrogate bytes are three subparts", "\xEF\xBB\xBF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-16LE", "\xFF\xFE" "A\0B\0"s, "AB"},
        {"UTF-16BE", "\xFE\xFF\0A\0B"s, "AB"},
        {"UTF-16LE odd trailing byte", "\xFF\xFE" "A", "\xEF\xBF\xBD"},
        {"UTF-16LE then a UTF-8 mark wins", "\xFF\xFE\xEF\xBB\xBF" "A", "A"},
        {"UTF-16LE then a UTF-16BE mark wins", "\xFF\xFE\xFE\xFF\0A"s, "A"},
        {"UTF-16BE then a UTF-16LE mark wins", "\xFE\xFF\xFF\xFE" "A\0"s, "A"},
        {"UTF-16LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        {"UTF-16LE lone high surrogate then a letter", "\xFF\xFE\x3D\xD8" "A\0"s, "\xEF\xBF\xBD" "A"},
        {"UTF-16LE lone low surrogate", "\xFF\xFE\x00\xDE"s, "\xEF\xBF\xBD"},
        {"ASCII with CR LF and lone CR kept", "a\r\nb\rc\n", "a\r\nb\rc\n"},
        {"NUL and controls kept", "a\0b\x01\x7F"s, "a\0b\x01\x7F"s},
        {"valid UTF-8 without a mark", "日本語 text ✓ 😀", "日本語 text ✓ 😀"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_text(c.bytes), c.expected);
    }
}

TEST(DecodeText, IncompleteMarkAndBinaryGoToTheDetectorAndNeverBecomeUtf8) {
    // EF BB alone is no mark and not UTF-8: whatever the guess, each byte decodes to something
    // and the result is valid UTF-8.
    for (const std::string& bytes : {"\xEF\xBB"s, "\x00\xFF\xFE\x80\x81\x00\x9F"s, "\xC0\xAF\xE0\x80\xBF"s}) {
        const std::string text = decode_text(bytes);
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(utf8::is_valid(text));
    }
    EXPECT_NE(detect_legacy_encoding("\xEF\xBB"), "UTF-8");
}

TEST(DecodeText, WhatwgDecodersBehaviour) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string expected;
    };
    const Case CASES[] = {
        {"windows-1252", "caf\xE9 \x80 \x81", "café € \xC2\x81"},  // unassigned C1 positions keep their code
        {"windows-1251", "\xCF\xF0\xE8\x98", "При\xC2\x98"},
        {"Shift_JIS", "\x82\xA0\x87\x40\xFA\x40", "あ①ⅰ"},     // NEC and IBM extensions, as Windows-31J
        {"Shift_JIS", "\x82" "A", "\xEF\xBF\xBD" "A"},          // a bad trail byte is not swallowed
        {"EUC-JP", "\xA4\xA2\x8E\xB1", "あｱ"},
        {"EUC-KR", "\xB0\xA1\x81\x41", "가갂"},                // windows-949 extension
        {"gb18030", "\xC4\xE3\x81\x30\x81\x30", "你\xC2\x80"},
        {"Big5", "\xA4\xA4", "中"},
        {"UTF-16BE", "\xD8\x3D", "\xEF\xBF\xBD"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(decode_with_encoding(c.bytes, c.encoding), c.expected);
    }
}

// Legacy decoding takes a fast path for the bytes and pairs that always mean one character
// and hands everything else to the converter, a byte at a time, and back: the result must be
// the same whether the tricky bytes stand alone or deep inside a long valid text (past the
// point where the fast path's output is first handed over).
TEST(DecodeText, TrickyBytesDecodeAloneAndInsideLongText) {
    struct Case {
        const char* name;
        const char* encoding;
        std::string filler;  // valid text in the encoding, and the same as UTF-8
        std::string filler_utf8;
        std::string bytes;
        std::string expected;
    };
    const Case CASES[] = {
        {"Shift_JIS lead byte at the end", "Shift_JIS", "\x82\xA0", "あ", "\x82", "\xEF\xBF\xBD"},
        {"Shift_JIS bad ASCII trail read again", "Shift_JIS", "\x82\xA0", "あ", "\x82" "A\x82\xA0", "\xEF\xBF\xBD" "Aあ"},
        {"Shift_JIS trail out of range read again", "Shift_JIS", "\x82\xA0", "あ", "\x81 \x82\xA0", "\xEF\xBF\xBD" " あ"},
        {"Shift_JIS unmapped pair, ASCII trail", "Shift_JIS", "\x82\xA0", "あ", "\xEF\x40\x82\xA0", "\xEF\xBF\xBD" "@あ"},
        {"Shift_JIS user-defined area", "Shift_JIS", "\x82\xA0", "あ", "\xF0\x40", "\xEE\x80\x80"},
        {"Shift_JIS bytes that are never characters", "Shift_JIS", "A", "A", "\xA0\xFD\xFE\xFF",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Big5 non-lead byte, then a lead at the end", "Big5", "\xA4\xA4", "中", "\x80\xA4", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"EUC-KR lead at the end", "EUC-KR", "\xB0\xA1", "가", "\xC9", "\xEF\xBF\xBD"},
        {"windows-1252 C1 positions", "windows-1252", "caf\xE9", "café", "\x81\x8D\x8F\x90\x9D\x80", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D€"},
    };
    for (const Case& c : CASES) {
        for (const std::size_t repeats : {std::size_t{0}, std::size_t{40000}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(repeats) + " valid characters before");
            std::string bytes, expected;
            for (std::size_t i = 0; i < repeats; ++i) {
                bytes += c.filler;
                expected += c.filler_utf8;
            }
            EXPECT_TRUE(decode_with_encoding(bytes + c.bytes, c.encoding) == expected + c.expected);
        }
    }
}

// A load on its worker thread follows the decode and may stop it: a legacy or UTF-16 text of
// several megabytes reports progress as it goes, and a cancelled decode ends early with part of
// the text (which the load drops). Valid UTF-8 needs no decode at all.
TEST(DecodeText, ALongDecodeReportsProgressAndStopsWhenCancelled) {
    std::string shift_jis;
    for (int i = 0; i < 200'000; ++i) shift_jis += "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\n";  // 日本語のテキスト
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 1'000'000; ++i) utf16 += "a\0b\0"s;
    struct Case {
        const char* name;
        const std::string& bytes;
    };
    for (const Case& c : {Case{"Shift_JIS", shift_jis}, Case{"UTF-16LE", utf16}}) {
        SCOPED_TRACE(c.name);
        const std::string whole = decode_text(std::string_view(c.bytes));
        WorkSignal watched;
        EXPECT_EQ(decode_text(std::string_view(c.bytes), WorkPass(watched)), whole);
        EXPECT_GT(watched.done(), WORK_UNITS / 4);

        WorkSignal stopped;
        stopped.cancel();
        EXPECT_LT(decode_text(std::string_view(c.bytes), WorkPass(stopped)).size(), whole.size() / 2);
    }
}

}  // namespace

/*
 * Runs word_around over a table of texts and byte offsets, comparing the text its span covers with
 * the expected word, then checks empty text apart.
 */
#include "core/words.h"

#include <gtest/gtest.h>

#include <string>

// What a double click at a byte selects.
TEST(Words, ADoubleClickTakesTheRunOfOneClassAroundIt) {
    struct Case {
        const char* name;
        std::string text;
        // Counts bytes, not characters: kana and kanji take three each in UTF-8, so 9 is the first
        // byte after 接続が.
        std::size_t offset;
        std::string word;
    };
    const Case CASES[] = {
        {"a latin word", "read timeout_ms now", 7, "timeout_ms"},
        {"its first byte", "read timeout now", 5, "timeout"},
        {"white space is its own word", "a   b", 2, "   "},
        {"punctuation", "x := y", 2, ":="},
        {"kanji stop at kana", "接続がタイムアウトしました", 0, "接続"},
        {"katakana with its long mark", "接続がタイムアウトしました", 9, "タイムアウト"},
        {"hiragana", "接続がタイムアウトしました", 30, "しました"},
        {"inside a multi-byte character", "接続が", 4, "接続"},
        {"accented letters are letters", "café crème", 2, "café"},
        {"past the end: the last word", "one two", 99, "two"},
        {"a broken byte is a word of one byte", "ab\xFF" "cd", 2, "\xFF"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const WordSpan span = word_around(c.text, c.offset);
        // The end is exclusive: ":=" in "x := y" needs begin 2 and end 4.
        EXPECT_EQ(c.text.substr(span.begin, span.end - span.begin), c.word);
    }
    // Only emptiness is required here, not a particular position.
    const WordSpan none = word_around("", 0);
    EXPECT_EQ(none.begin, none.end);
}

#pragma once
// Words as a double click selects them: a run of characters of one class around a position.
// Letters and digits of the Latin, Greek and Cyrillic scripts (and "_") make one class; each
// Japanese script makes its own (a kanji run, a hiragana run, a katakana run with its prolonged
// sound mark), so a double click on a Japanese sentence takes the word-like run it hits; runs
// of white space and of punctuation are words of their own.

#include <cstddef>
#include <string_view>

struct WordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The word of `text` that holds the character at byte `offset` (at the end of the text: the
// last one). Bytes that are not well-formed UTF-8 are words of one byte.
WordSpan word_around(std::string_view text, std::size_t offset);

/*
 * Checks that ASCII case folding changes only the letters A to Z, and that equality and prefix
 * tests ignoring case follow the same rule.
 */
#include "core/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    // The symbols border the letter ranges: '@' (0x40) comes just before 'A' and '[' (0x5B) just
    // after 'Z', so a bound off by one would show here.
    EXPECT_EQ(ascii_lower("Notes.MARKDOWN @[`{"), "notes.markdown @[`{");
    EXPECT_EQ(ascii_lower("ÉTÉ \xC3\x89"), "\xC3\x89t\xC3\x89 \xC3\x89");  // UTF-8 bytes untouched
}

TEST(AsciiCase, ComparesWithoutRegardToCase) {
    struct Case {
        const char* text;
        const char* other;
        bool equal;
        bool starts_with;
    };
    const Case CASES[] = {
        {"Shift_JIS", "SHIFT_JIS", true, true},
        {"iso-8859-1", "ISO-8859-1", true, true},
        {"HTTPS://x", "https://", false, true},
        {"http:", "http://", false, false},
        {"[", "{", false, false},   // '[' and '{' differ by the case bit but are no letters
        {"@", "`", false, false},
        {"", "", true, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other);
        EXPECT_EQ(ascii_equal_ignoring_case(c.text, c.other), c.equal);
        EXPECT_EQ(ascii_starts_with_ignoring_case(c.text, c.other), c.starts_with);
    }
}

}  // namespace

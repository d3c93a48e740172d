/*
 * Checks what a search over a whole text finds and where. The tables write each text with its
 * expected matches in brackets; unmark gives the bare text and the ranges, and expect_matches
 * compares them with find_all. Later tests cover the empty query, contains and UTF-16 ranges, and
 * hold the matcher against a plain reference search over a long mixed text. No state passes from
 * one test to another.
 */
#include "codec/text_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_search_cases.h"

namespace {

using text_search_testing::Marked;
using text_search_testing::unmark;

struct Case {
    const char* query;
    const char* marked;  // the text, each expected match between ⟦ and ⟧
};

// Takes the array by reference so that N is deduced and the loop covers each row. Mismatches are
// reported with EXPECT, so one failing row does not hide the rows after it.
template <std::size_t N>
void expect_matches(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "query \"" << c.query << "\" in \"" << c.marked << "\"");
        // Ranges count bytes of the text without its brackets: "⟦ab⟧xx⟦ab⟧" becomes "abxxab" with
        // matches {0, 2} and {4, 6}.
        const Marked expected = unmark(c.marked);
        EXPECT_EQ(TextMatcher(c.query).find_all(expected.text), expected.matches);
    }
}

// None of these queries has a capital, so both sides are compared folded. Folding can change the
// number of characters: ß and SS both become "ss", so each finds the other, and "office" finds the
// ligature in "oﬃce".
TEST(TextMatcher, IgnoresCaseByUnicodeFolding) {
    const Case CASES[] = {
        {"abc", "⟦ABC⟧ ⟦abc⟧ ⟦AbC⟧ ab c"},
        {"ä", "⟦Ä⟧⟦ä⟧ a ⟦A\u0308⟧"},
        {"σ", "⟦Σ⟧⟦σ⟧⟦ς⟧"},
        {"ς", "⟦Σ⟧⟦σ⟧⟦ς⟧"},
        {"ss", "⟦ß⟧ ⟦SS⟧ ⟦ẞ⟧ ⟦sS⟧"},
        {"ß", "⟦ss⟧ ⟦ß⟧ ⟦SS⟧ s"},
        // A match covers whole characters: "s" is half of what ß folds to.
        {"s", "ß ẞ ⟦S⟧"},
        // Unicode's default folding, not Turkish: İ is i and a combining dot, ı stays itself.
        {"i", "⟦I⟧ ⟦i⟧ ı İ"},
        {"ı", "⟦ı⟧ I i"},
        {"i\u0307", "⟦İ⟧ ⟦I\u0307⟧"},
        {"k", "⟦K⟧ ⟦k⟧ ⟦\u212A⟧"},
        {"office", "⟦oﬃce⟧ ⟦OFFICE⟧"},
        {"f", "ﬃ ⟦F⟧"},
        {"ǆ", "⟦Ǆ⟧ ⟦ǅ⟧ ⟦ǆ⟧ ⟦dž⟧"},
        {"straße", "⟦STRASSE⟧ ⟦Straße⟧"},
    };
    expect_matches(CASES);
}

// One capital makes the entire query case-sensitive, its small letters included: "Abc" does not
// find "ABC". Width and composition are still ignored, so "Abc" finds "Ａｂｃ", and "Ä" finds A
// followed by U+0308.
TEST(TextMatcher, CapitalInTheQueryMatchesCase) {
    const Case CASES[] = {
        {"Abc", "⟦Abc⟧ abc ABC ⟦Ａｂｃ⟧"},
        {"Ä", "⟦Ä⟧ ä ⟦A\u0308⟧"},
        {"Ａ", "⟦A⟧ a ⟦Ａ⟧ ａ"},
        {"Σ", "⟦Σ⟧ σ ς"},
        {"ẞ", "⟦ẞ⟧ ß ss SS"},
        {"K", "⟦K⟧ k ⟦\u212A⟧"},
        {"ＡＢＣ", "⟦ABC⟧ ⟦ＡＢＣ⟧ abc ａｂｃ"},
    };
    expect_matches(CASES);

    struct Sensitivity {
        const char* query;
        bool case_sensitive;
    };
    // Capitals outside ASCII count too, such as full-width Ｋ, ẞ and the circled Ⓐ. Digits, kana,
    // kanji and the empty query have no capital and stay case-insensitive.
    const Sensitivity QUERIES[] = {{"abc", false}, {"Abc", true}, {"Ｋ", true}, {"ｋ", false}, {"ß", false},
                                   {"ς", false},   {"ẞ", true},    {"日本", false}, {"ｶﾞ", false}, {"Ⓐ", true},
                                   {"123", false}, {"", false}};
    for (const Sensitivity& q : QUERIES) {
        SCOPED_TRACE(q.query);
        EXPECT_EQ(TextMatcher(q.query).case_sensitive(), q.case_sensitive);
    }
}

// The matched forms may differ in length: ガ is one character of three bytes, ｶﾞ two characters of
// six. The expected range is that of the form in the text, not of the query.
TEST(TextMatcher, FullAndHalfWidthFormsMatchEachOther) {
    const Case CASES[] = {
        {"abc", "⟦ＡＢＣ⟧ ⟦ａｂｃ⟧ ⟦Ａbｃ⟧"},
        {"ａｂｃ", "⟦abc⟧ ⟦ABC⟧"},
        {"ｶﾀｶﾅ", "⟦カタカナ⟧ ⟦ｶﾀｶﾅ⟧ ⟦カﾀカナ⟧"},
        {"カタカナ", "⟦ｶﾀｶﾅ⟧"},
        {"ｶﾞ", "⟦ガ⟧ ⟦ｶﾞ⟧ ⟦カ\u3099⟧"},
        {"ガ", "⟦ｶﾞ⟧ ⟦ガ⟧ ｶ ゛"},
        {"ガイド", "⟦ｶﾞｲﾄﾞ⟧"},
        // カ is not a match inside ガ, written either way.
        {"カ", "ガ ｶﾞ ⟦カ⟧ ⟦ｶ⟧ カ\u3099 ⟦ｶ⟧x"},
        {"123", "⟦１２３⟧ ⟦123⟧"},
        {"１２３", "⟦123⟧ ⟦１２３⟧"},
        {"a b", "⟦a　b⟧ ⟦a b⟧"},
        {"パ", "⟦ﾊﾟ⟧ ﾊﾞ ⟦パ⟧"},
    };
    expect_matches(CASES);
}

TEST(TextMatcher, JapaneseText) {
    const Case CASES[] = {
        {"ファイル", "ユーザー 山田太郎 が⟦ファイル⟧を開きました ⟦ﾌｧｲﾙ⟧"},
        {"山田", "⟦山田⟧太郎 ⟦山田⟧ 田山"},
        {"開きました", "がファイルを⟦開きました⟧。"},
        {"ー", "ユ⟦ー⟧ザ⟦ー⟧ ⟦ｰ⟧"},
        {"がファ", "が ファ ⟦がファ⟧ ⟦がﾌｧ⟧ ⟦か\u3099ファ⟧"},
        {"吾輩は猫", "⟦吾輩は猫⟧である。吾輩は犬"},
    };
    expect_matches(CASES);
}

// Matches do not overlap; the search goes on from the end of the last one. In "ababaaba" the query
// "aba" is found at 0 and 5, while the one at 2 is passed over because it shares a byte with the
// first.
TEST(TextMatcher, PlacesAndOverlaps) {
    const Case CASES[] = {
        {"ab", "⟦ab⟧"},
        {"ab", "⟦ab⟧xx⟦ab⟧"},
        {"x", "⟦x⟧"},
        {"aaa", "⟦aaa⟧a"},
        {"aa", "⟦aa⟧⟦aa⟧a"},
        {"aba", "⟦aba⟧ba⟦aba⟧"},
        {"日", "⟦日⟧"},
        {"abc", "ab"},
        {"abc", ""},
        // Long enough for the vector scan: a match at every place a block can put it.
        {"q", "⟦q⟧aaaaaaaaaaaaaa⟦q⟧⟦q⟧aaaaaaaaaaaaa⟦q⟧"},
        {"qr", "aaaaaaaaaaaaaaa⟦qr⟧aaaaaaaaaaaaaa⟦qR⟧"},
        {"ｶ", "aaaaaaaaaaaaaaa⟦ｶ⟧aaaaaaaaaaaaaaaaaaaaaaaa⟦ｶ⟧"},
    };
    // In the long rows the matches sit around multiples of 16: "q" is at 0, 15, 16 and 30, and
    // "qr" starts at 15 and 31, so each of its matches crosses such an edge.
    expect_matches(CASES);
}

TEST(TextMatcher, CombiningMarksBelongToTheirCharacter) {
    const Case CASES[] = {
        {"e", "é e\u0301 ⟦e⟧"},
        {"café", "⟦café⟧ ⟦cafe\u0301⟧ ⟦CAFÉ⟧ cafe"},
        {"cafe", "cafe\u0301 café ⟦cafe⟧ ⟦CAFE⟧s"},
        {"\u0301", "é ⟦\u0301⟧"},
    };
    expect_matches(CASES);
}

TEST(TextMatcher, IllFormedBytesAreMatchedByNothing) {
    // Literals such as "a\xFF" "b" are split because a hex escape takes in every hex digit that
    // follows, and b is one.
    const Case CASES[] = {
        {"ab", "⟦ab⟧\xFF⟦ab⟧"},
        {"ab", "a\xFF" "b \xE3⟦ab⟧ \xE3\x81⟦ab⟧"},
        {"\uFFFD", "\xFF \xC3 \xE3\x81 \xED\xA0\x80 ⟦\uFFFD⟧"},
        {"a\uFFFDb", "a\xFF" "b ⟦a\uFFFDb⟧"},
        {"あ", "\xE3⟦あ⟧ \xE3\x81 ⟦あ⟧"},
        {"a", "\x80\x80⟦a⟧\xF0\x9F\x98⟦a⟧"},
    };
    expect_matches(CASES);
}

TEST(TextMatcher, EmptyQueryMatchesNothing) {
    const TextMatcher matcher("");
    EXPECT_TRUE(matcher.empty());
    EXPECT_TRUE(matcher.find_all("abc").empty());
    EXPECT_FALSE(matcher.contains("abc"));
    std::vector<ByteRange> out;
    // Even with nothing to find, find returns the end it was given. A caller that loops until the
    // returned position reaches the end would otherwise never stop.
    EXPECT_EQ(matcher.find("abc", 0, 3, out), 3u);
    EXPECT_TRUE(out.empty());
}

TEST(TextMatcher, FindsWhatThePlainReferenceFinds) {
    const std::string text = text_search_testing::mixed_text(6000, 7);
    for (const char* query : text_search_testing::MIXED_QUERIES) {
        SCOPED_TRACE(query);
        const TextMatcher matcher(query);
        const std::vector<ByteRange> expected = text_search_testing::reference_matches(text, matcher);
        // Two empty lists would also compare equal, so each query must occur in the text for the
        // next check to mean something.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(matcher.find_all(text), expected);
    }
}

TEST(TextMatcher, ContainsSaysWhetherThereIsAMatch) {
    struct Contains {
        const char* query;
        const char* text;
        bool expected;
    };
    const Contains CASES[] = {{"mb", "5 ㎆", true}, {"abc", "ab c", false}, {"ｶ", "ｶﾞ", false}, {"ｶ", "ｶﾞｶ", true}, {"x", "", false}};
    for (const Contains& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.query << " in " << c.text);
        EXPECT_EQ(TextMatcher(c.query).contains(c.text), c.expected);
    }
}

TEST(FindAllUtf16, GivesCodeUnitRanges) {
    struct Utf16Case {
        const char* query;
        std::u16string text;
        std::vector<UnitRange> expected;
    };
    // Each character beyond U+FFFF takes two units: in the third row the emoji fill 0-2 and 5-7,
    // which puts "abc" at {2, 5} and {7, 10}. In UTF-8 the same matches would lie elsewhere.
    const Utf16Case CASES[] = {
        {"abc", u"xx ABC", {{3, 6}}},
        // 𝐀 is one character of two units; it folds to "a".
        {"ax", u"\U0001D400x abc", {{0, 3}}},
        {"abc", u"\U0001F600abc\U0001F600abc", {{2, 5}, {7, 10}}},
        // A lone surrogate is ill-formed: it matches nothing, not even U+FFFD.
        {"\uFFFD", u"\xD800 \xDC00 \uFFFD", {{4, 5}}},
        {"ab", u"\xD800" "ab", {{1, 3}}},
        {"ｶﾞ", u"ガ", {{0, 1}}},
    };
    for (const Utf16Case& c : CASES) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(find_all_utf16(TextMatcher(c.query), c.text), c.expected);
    }
}

}  // namespace

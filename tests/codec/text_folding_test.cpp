#include "codec/text_folding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

namespace {

const CharacterFolding& stand_in(CaseMode mode) {
    static const CharacterFolding ignore(CaseMode::Ignore, false);
    static const CharacterFolding match(CaseMode::Match, false);
    return mode == CaseMode::Ignore ? ignore : match;
}

TEST(CharacterFolding, KnownFoldedForms) {
    struct Case {
        CaseMode mode;
        const char* text;
        const char* folded;
    };
    const Case CASES[] = {
        {CaseMode::Ignore, "ABC xyz", "abc xyz"},
        {CaseMode::Ignore, "ß ẞ", "ss ss"},
        {CaseMode::Ignore, "ＡＢＣ１", "abc1"},
        {CaseMode::Ignore, "ｶﾞ ガ", "カ\u3099 カ\u3099"},
        {CaseMode::Ignore, "ﬃ", "ffi"},
        {CaseMode::Ignore, "Σσς", "σσσ"},
        {CaseMode::Ignore, "\u212A", "k"},
        {CaseMode::Ignore, "㎆", "mb"},
        {CaseMode::Ignore, "İı", "i\u0307ı"},
        // Decomposing brings out U+0345, which folds to ι: one round is not enough.
        {CaseMode::Ignore, "ᾳ", "αι"},
        {CaseMode::Ignore, "Å", "a\u030A"},
        {CaseMode::Match, "ＡＢＣ ß", "ABC ß"},
        {CaseMode::Match, "ガ ﾊﾟ", "カ\u3099 ハ\u309A"},
        {CaseMode::Match, "Ä", "A\u0308"},
        {CaseMode::Match, "\u3000", " "},
        {CaseMode::Match, "a\xFF" "b", "a\uFFFDb"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fold_text(c.text, CharacterFolding::shared(c.mode)), c.folded);
    }
}

// The matcher compares a text character's bytes with the folded query's as they are, which is
// right only if every character of a folded form folds to itself.
TEST(CharacterFolding, FoldedFormsFoldToThemselves) {
    for (const CaseMode mode : {CaseMode::Ignore, CaseMode::Match}) {
        for (const CharacterFolding* folding : {&CharacterFolding::shared(mode), &stand_in(mode)}) {
            SCOPED_TRACE(testing::Message() << (mode == CaseMode::Ignore ? "ignore" : "match") << " case, "
                                            << (folding->has_compatibility_data() ? "compatibility data" : "stand-in"));
            EXPECT_GT(folding->special_code_points().size(), 1000u);
            for (const char32_t c : folding->special_code_points()) {
                const std::string folded(folding->special(c));
                ASSERT_FALSE(folded.empty()) << std::hex << static_cast<unsigned>(c);
                EXPECT_EQ(fold_text(folded, *folding), folded) << std::hex << static_cast<unsigned>(c);
            }
        }
    }
}

// Where ICU's compatibility data is missing (a trimmed data file), the built-in table gives
// what the data would for the widths Japanese text mixes.
TEST(CharacterFolding, StandInAgreesWithTheDataOnWidthForms) {
    ASSERT_TRUE(CharacterFolding::shared(CaseMode::Ignore).has_compatibility_data());
    EXPECT_FALSE(stand_in(CaseMode::Ignore).has_compatibility_data());
    struct Range {
        char32_t first, last;
    };
    const Range RANGES[] = {{0xFF01, 0xFF5E}, {0xFF61, 0xFF9F}, {0x3000, 0x3000}};
    for (const CaseMode mode : {CaseMode::Ignore, CaseMode::Match}) {
        for (const Range& range : RANGES) {
            for (char32_t c = range.first; c <= range.last; ++c) {
                std::string text;
                utf8::append(text, c);
                EXPECT_EQ(fold_text(text, stand_in(mode)), fold_text(text, CharacterFolding::shared(mode))) << std::hex << static_cast<unsigned>(c);
            }
        }
    }
}

TEST(CharacterFolding, StandInStillFoldsCaseAndAccents) {
    struct Case {
        CaseMode mode;
        const char* text;
        const char* folded;
    };
    const Case CASES[] = {
        {CaseMode::Ignore, "É", "e\u0301"},
        {CaseMode::Ignore, "ß", "ss"},
        {CaseMode::Ignore, "ＡＢＣ", "abc"},
        {CaseMode::Ignore, "ｶﾞ", "カ\u3099"},
        {CaseMode::Match, "ガ", "カ\u3099"},
        // Ligatures, squares and circled letters need the compatibility data.
        {CaseMode::Match, "ﬃ ㎆ Ⓐ", "ﬃ ㎆ Ⓐ"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fold_text(c.text, stand_in(c.mode)), c.folded);
    }
}

TEST(CharacterFolding, CapitalsAndCombiningMarks) {
    struct Capital {
        char32_t c;
        bool capital;
    };
    // ß and ς fold to other letters but are lower case; ǅ is title case, which lower-casing
    // changes; ㎆ is written with capitals (M B).
    const Capital CAPITALS[] = {{U'A', true},  {U'a', false}, {U'Ä', true},  {U'Ａ', true}, {U'ß', false},
                                {U'ẞ', true},  {U'ς', false}, {U'Σ', true},  {U'Ⓐ', true}, {U'1', false},
                                {U'あ', false}, {U'ǅ', true},  {U'㎆', true}, {U'ı', false}};
    for (const Capital& c : CAPITALS) EXPECT_EQ(is_capital(c.c), c.capital) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(combining_class(U'a'), 0);
    EXPECT_EQ(combining_class(0x0301), 230);
    EXPECT_EQ(combining_class(0x3099), 8);
    EXPECT_EQ(combining_class(U'ｶ'), 0);
}

}  // namespace

#include "codec/match_starts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/text_search.h"
#include "text_search_cases.h"

namespace {

std::vector<std::size_t> places(const MatchStarts& starts, std::string_view text, ScanWidth width) {
    const MatchStartScanner scanner(starts, width);
    ScanCursor cursor;
    std::vector<std::size_t> out;
    for (std::size_t pos = scanner.next(text, 0, text.size(), cursor); pos < text.size(); pos = scanner.next(text, pos + 1, text.size(), cursor))
        out.push_back(pos);
    return out;
}

// The vector scans are only a faster way to the places the byte check names, at every width
// and wherever a block boundary falls.
TEST(MatchStartScanner, EveryWidthNamesThePlacesTheByteCheckNames) {
    const std::string text = text_search_testing::mixed_text(3000, 9);
    for (const char* query : text_search_testing::MIXED_QUERIES) {
        const TextMatcher matcher(query);
        const MatchStarts starts =
            match_starts(matcher.folded_query(), CharacterFolding::shared(matcher.case_sensitive() ? CaseMode::Match : CaseMode::Ignore));
        std::vector<std::size_t> expected;
        for (std::size_t pos = 0; pos < text.size(); ++pos)
            if (starts.at(text, pos)) expected.push_back(pos);
        ASSERT_FALSE(expected.empty()) << query;
        for (std::size_t offset = 0; offset < 40; offset += 13) {
            const std::string_view shifted = std::string_view(text).substr(offset);
            std::vector<std::size_t> shifted_expected;
            for (const std::size_t pos : expected)
                if (pos >= offset) shifted_expected.push_back(pos - offset);
            for (const ScanWidth width : {ScanWidth::Widest, ScanWidth::Sse2, ScanWidth::Bytes}) {
                SCOPED_TRACE(testing::Message() << query << " from " << offset << " width " << static_cast<int>(width));
                EXPECT_EQ(places(starts, shifted, width), shifted_expected);
            }
        }
    }
}

// More lead bytes than the vector scan compares one by one: it names every lead byte and
// leaves the rest to the byte check, which must still give the same places.
TEST(MatchStartScanner, ManyLeadBytesStillNameTheSamePlaces) {
    MatchStarts starts;
    starts.ascii[static_cast<unsigned char>('x')] = true;
    starts.first_bytes = {'x'};
    std::string text;
    for (unsigned lead = 0xC3; lead <= 0xD2; ++lead) {
        const auto second = static_cast<unsigned char>(0x80 + (lead & 0x3F));
        starts.lead_seconds[lead] = std::uint64_t{1} << (second - 0x80);
        starts.lead_ranges.push_back({static_cast<unsigned char>(lead), second, second});
        starts.first_characters.push_back(MatchStarts::character_key(static_cast<unsigned char>(lead), second, 0));
        // The character that qualifies, one of the same lead that does not, and ASCII around.
        text += std::string{"ab"} + static_cast<char>(lead) + static_cast<char>(second) + "x" + static_cast<char>(lead) +
                static_cast<char>(second ^ 1) + "yz";
    }
    std::vector<std::size_t> expected;
    for (std::size_t pos = 0; pos < text.size(); ++pos)
        if (starts.at(text, pos)) expected.push_back(pos);
    ASSERT_EQ(expected.size(), 2 * starts.lead_ranges.size());
    for (const ScanWidth width : {ScanWidth::Widest, ScanWidth::Sse2, ScanWidth::Bytes}) {
        SCOPED_TRACE(static_cast<int>(width));
        EXPECT_EQ(places(starts, text, width), expected);
    }
}

// A place is named when the character there may begin the pattern, and only then.
TEST(MatchStarts, NamesTheCharactersThatMayBeginThePattern) {
    struct Case {
        const char* query;
        const char* text;
        std::vector<std::size_t> expected;
    };
    const Case CASES[] = {
        // ℝ folds to r; after an ASCII start, the next two bytes must be able to begin "eq".
        {"request", "req Req ｒeq Ｒeq ℝeq rep re é r ", {0, 4, 8, 14, 20}},
        // ㋴ is a circled ユ; ー is in the same block of the same lead byte as ユ.
        {"ユーザー", "ユ ー ﾕ ㋴ ザ", {0, 8, 12}},
        // "é" folds to e U+0301: an e followed by a space cannot begin it.
        {"é", "e é E É f e\u0301", {2, 7, 12}},
        {"ab", "a\xE3", {0}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.query);
        const TextMatcher matcher(c.query);
        const MatchStarts starts = match_starts(matcher.folded_query(), CharacterFolding::shared(CaseMode::Ignore));
        std::vector<std::size_t> named;
        for (std::size_t pos = 0; pos < std::string_view(c.text).size(); ++pos)
            if (starts.at(c.text, pos)) named.push_back(pos);
        EXPECT_EQ(named, c.expected);
    }
}

}  // namespace

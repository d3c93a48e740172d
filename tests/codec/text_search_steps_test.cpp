// The matcher in steps: resumed at any place, over text that grows, over pieces not kept
// together; every way must find what one call over the whole text finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/text_search.h"
#include "text_search_cases.h"

namespace {

struct Case {
    const char* query;
    std::string text;
};

const Case SPLIT_CASES[] = {
    {"abcd", "xxxxabcdyyyy"},
    {"ｶﾞ", "ｶﾞｶｶﾞガｶ"},
    {"aaa", "aaaaaaa"},
    {"ss", "ßßsssẞ"},
    {"cafe", "cafe\u0301cafe"},
    {"ab", "a\xFF" "bab\xE3\x81" "ab"},
    {"ファイル", "ﾌｧｲﾙをファイル"},
    {"k", std::string(40, 'x') + "\u212Ax" + std::string(20, 'k')},
};

// Searches from `pos` to the end, each call going on where the last one stopped.
void search_rest(const TextMatcher& matcher, std::string_view text, std::size_t pos, std::vector<ByteRange>& out) {
    while (pos < text.size()) pos = matcher.find(text, pos, text.size(), out);
}

TEST(TextMatcherSteps, AStepEndingAnywhereGoesOnAsOneCall) {
    for (const Case& c : SPLIT_CASES) {
        const TextMatcher matcher(c.query);
        const std::vector<ByteRange> whole = matcher.find_all(c.text);
        ASSERT_FALSE(whole.empty()) << c.query;
        for (std::size_t split = 0; split <= c.text.size(); ++split) {
            SCOPED_TRACE(testing::Message() << c.query << " split at " << split);
            std::vector<ByteRange> out;
            search_rest(matcher, c.text, matcher.find(c.text, 0, split, out), out);
            EXPECT_EQ(out, whole);
        }
    }
}

TEST(TextMatcherSteps, AMatchBegunBeforeTheStepsEndIsFinishedPastIt) {
    const TextMatcher matcher("abcd");
    std::vector<ByteRange> out;
    EXPECT_EQ(matcher.find("xxxxabcdyyyy", 0, 6, out), 8u);
    EXPECT_EQ(out, (std::vector<ByteRange>{{4, 8}}));
    EXPECT_EQ(matcher.find("xxxxabcdyyyy", 8, 12, out), 12u);
    EXPECT_EQ(out.size(), 1u);
}

TEST(TextMatcherSteps, StopsAfterMaxMatchesAndGoesOn) {
    const TextMatcher matcher("ab");
    std::vector<ByteRange> out;
    EXPECT_EQ(matcher.find("ababab", 0, 6, out, 2), 4u);
    EXPECT_EQ(out, (std::vector<ByteRange>{{0, 2}, {2, 4}}));
    EXPECT_EQ(matcher.find("ababab", 4, 6, out, 2), 6u);
    EXPECT_EQ(out.size(), 3u);
}

TEST(TextMatcherSteps, ALargeTextInSmallStepsEqualsOneCall) {
    const std::string text = text_search_testing::mixed_text(60000, 11);
    const std::size_t STEPS[] = {1, 5, 16, 17, 4093, std::size_t{1} << 20};
    const char* const QUERIES[] = {"a", "ss", "ｶﾞ", "request", "\u30E6\u30FC\u30B6\u30FC", "\uFFFD", "AB"};
    for (const char* query : QUERIES) {
        const TextMatcher matcher(query);
        const std::vector<ByteRange> whole = matcher.find_all(text);
        ASSERT_FALSE(whole.empty()) << query;
        for (const std::size_t step : STEPS) {
            SCOPED_TRACE(testing::Message() << query << " in steps of " << step);
            SearchProgress progress;
            while (!search_step(matcher, text, TextEnd::Final, progress, step)) {
            }
            EXPECT_EQ(progress.matches, whole);
        }
    }
}

// A document still loading: searched as far as it has come, then again once it has grown.
TEST(TextMatcherSteps, GrowingTextLeavesUndecidedMatchesForLater) {
    struct Growth {
        const char* query;
        const char* so_far;
        std::size_t next;  // where a search of what is there so far stops
        std::string whole;
        std::vector<ByteRange> expected;
    };
    const Growth CASES[] = {
        // ｶ may yet be followed by ﾞ, which would make it ガ.
        {"ｶ", "ab ｶ", 3, "ab ｶﾞ", {}},
        {"ｶ", "ab ｶ", 3, "ab ｶx", {{3, 6}}},
        {"abc", "xxab", 2, "xxabc", {{2, 5}}},
        {"abc", "xxab", 2, "xxabd", {}},
        // Cut inside the character after a match.
        {"e", "e\xCC", 0, "e\xCC\x81", {}},
        {"e", "e\xCC", 0, "ex", {{0, 1}}},
        // Cut inside a character of the match.
        {"あい", "あ\xE3\x81", 0, "あい", {{0, 6}}},
        {"ab", "ab ab", 3, "ab ab", {{0, 2}, {3, 5}}},
    };
    for (const Growth& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.query << " in " << c.whole);
        const TextMatcher matcher(c.query);
        SearchProgress progress;
        EXPECT_FALSE(search_step(matcher, c.so_far, TextEnd::MoreFollows, progress, 1000));
        EXPECT_EQ(progress.next, c.next);
        while (!search_step(matcher, c.whole, TextEnd::Final, progress, 1000)) {
        }
        EXPECT_EQ(progress.matches, c.expected);
    }
}

TEST(TextMatcherSteps, GrowingByteByByteEqualsOneCall) {
    const std::string text = text_search_testing::mixed_text(400, 3);
    for (const char* query : text_search_testing::MIXED_QUERIES) {
        SCOPED_TRACE(query);
        const TextMatcher matcher(query);
        SearchProgress progress;
        for (std::size_t length = 0; length < text.size(); ++length) {
            const std::string_view so_far = std::string_view(text).substr(0, length);
            std::size_t before = SIZE_MAX;
            while (before != progress.next) {
                before = progress.next;
                search_step(matcher, so_far, TextEnd::MoreFollows, progress, 7);
            }
        }
        while (!search_step(matcher, text, TextEnd::Final, progress, 7)) {
        }
        EXPECT_EQ(progress.matches, matcher.find_all(text));
    }
}

TEST(StreamSearch, PiecesNotKeptTogetherFindWhatOneCallFinds) {
    const std::string text = text_search_testing::mixed_text(3000, 5);
    for (const char* query : text_search_testing::MIXED_QUERIES) {
        SCOPED_TRACE(query);
        const TextMatcher matcher(query);
        StreamSearch stream(matcher);
        std::vector<ByteRange> out;
        unsigned state = 1;
        for (std::size_t pos = 0; pos < text.size();) {
            state = state * 1103515245u + 12345u;
            const std::size_t piece = 1 + (state >> 16) % 37;
            stream.feed(std::string_view(text).substr(pos, piece), out);
            pos += piece;
        }
        stream.finish(out);
        EXPECT_EQ(out, matcher.find_all(text));
    }
}

// A long query over text made of its own first letters: every place is a candidate that
// reads far. Steps stop early rather than run long, and still find everything.
TEST(TextMatcherSteps, CostlyCandidatesCutTheStepShort) {
    const std::string text(200000, 'a');
    struct Costly {
        std::string query;
        std::vector<ByteRange> expected;
    };
    std::vector<ByteRange> every_300;
    for (std::size_t begin = 0; begin + 300 <= text.size(); begin += 300) every_300.push_back({begin, begin + 300});
    const Costly CASES[] = {{std::string(300, 'a') + "b", {}}, {std::string(300, 'a'), every_300}};
    for (const Costly& c : CASES) {
        SCOPED_TRACE(c.query.size());
        const TextMatcher matcher(c.query);
        std::vector<ByteRange> out;
        const std::size_t first_stop = matcher.find(text, 0, text.size(), out);
        if (c.expected.empty()) {
            EXPECT_LT(first_stop, text.size());
        }
        search_rest(matcher, text, first_stop, out);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace

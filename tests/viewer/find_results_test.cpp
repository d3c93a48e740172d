/*
 * Checks how search results keep a current match while matches are still arriving.
 * FindResults<int> is driven by hand: a request starts a search, add and finish stand for the
 * search's progress, step for the user's moves, and status is what the bar shows. Plain ints serve
 * as places, so their order is easy to follow. A step can come before the match it needs, so
 * several cases put steps ahead of matches or of the finish.
 */
#include "viewer/find_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What a search shows after each event: the bar's "current / total", counting or not, and the
// word about going round an end.
struct Event {
    enum Kind { Found, Finished, Next, Previous } kind;
    int place = 0;  // for Found
};

struct Expected {
    std::size_t current;
    std::size_t total;
    bool counting;
    FindWrap wrapped;
};

// The query is the same for every generation, so only the generation number can tell a new search
// from the old one.
FindRequest request_for(std::uint64_t generation) {
    FindRequest request;
    request.query = "x";
    request.generation = generation;
    return request;
}

}  // namespace

TEST(FindResults, StepsFollowTheMatchesAsTheyAreFound) {
    struct Case {
        const char* name;
        // Where the view stands when the search starts. With 8, the match at 5 is counted but
        // passed over and 9 becomes current, giving 2 of 2. With 20, both lie above, so the finish
        // falls back to the first and reports ToStart.
        std::optional<int> from;
        std::vector<Event> events;
        Expected expected;
    };
    // For the previous step at the first match: 5 is current, the step back has to wait because
    // the last match is not yet known, 9 and 12 arrive, and the finish settles on 3 of 3 with
    // ToEnd.
    const Case CASES[] = {
        {"the first match becomes current at once", std::nullopt, {{Event::Found, 5}}, {1, 1, true, FindWrap::None}},
        {"next moves on while counting", std::nullopt, {{Event::Found, 5}, {Event::Found, 9}, {Event::Next}}, {2, 2, true, FindWrap::None}},
        {"next past the last found waits for the next match", std::nullopt,
         {{Event::Found, 5}, {Event::Next}, {Event::Found, 9}}, {2, 2, true, FindWrap::None}},
        {"next at the end goes round to the first", std::nullopt,
         {{Event::Found, 5}, {Event::Found, 9}, {Event::Finished}, {Event::Next}, {Event::Next}}, {1, 2, false, FindWrap::ToStart}},
        {"previous at the first goes round to the last once all are counted", std::nullopt,
         {{Event::Found, 5}, {Event::Previous}, {Event::Found, 9}, {Event::Found, 12}, {Event::Finished}},
         {3, 3, false, FindWrap::ToEnd}},
        {"a step before any match is the first match", std::nullopt, {{Event::Next}, {Event::Found, 5}}, {1, 1, true, FindWrap::None}},
        {"matches above the view are counted but not current", 8, {{Event::Found, 5}, {Event::Found, 9}}, {2, 2, true, FindWrap::None}},
        {"every match above the view: the first, gone round", 20,
         {{Event::Found, 5}, {Event::Found, 9}, {Event::Finished}}, {1, 2, false, FindWrap::ToStart}},
        {"nothing found", std::nullopt, {{Event::Finished}, {Event::Next}}, {0, 0, false, FindWrap::None}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        FindResults<int> results;
        ASSERT_TRUE(results.restart_if_new(request_for(1), c.from));
        FindStatus status;
        for (const Event& event : c.events) {
            switch (event.kind) {
                case Event::Found: results.add(event.place); break;
                case Event::Finished: results.finish(); break;
                case Event::Next: results.step(FindStep::Next); break;
                case Event::Previous: results.step(FindStep::Previous); break;
            }
            const FindStatus now = results.status();
            // The wrap is kept from whichever event last reported one, while the other fields are
            // overwritten each time. A wrap reported midway therefore still counts at the end.
            if (now.wrapped != FindWrap::None) status.wrapped = now.wrapped;
            status.current = now.current;
            status.total = now.total;
            status.counting = now.counting;
        }
        EXPECT_EQ(status.current, c.expected.current);
        EXPECT_EQ(status.total, c.expected.total);
        EXPECT_EQ(status.counting, c.expected.counting);
        EXPECT_EQ(status.wrapped, c.expected.wrapped);
    }
}

TEST(FindResults, ANewQueryStartsOverAndTheSameOneKeepsWhatWasFound) {
    FindResults<int> results;
    ASSERT_TRUE(results.restart_if_new(request_for(1)));
    results.add(3);
    EXPECT_TRUE(results.take_reveal());
    EXPECT_FALSE(results.take_reveal());  // once
    // The same generation again returns false and leaves the match found so far in place.
    EXPECT_FALSE(results.restart_if_new(request_for(1)));
    EXPECT_EQ(results.matches().size(), 1u);
    // A higher generation clears the matches though the query text is unchanged, and with none
    // left current is a null pointer.
    EXPECT_TRUE(results.restart_if_new(request_for(2)));
    EXPECT_TRUE(results.matches().empty());
    EXPECT_EQ(results.current(), nullptr);
}

TEST(FindResults, TheBarCountsAndSaysWhenItWentRound) {
    // The first two rows differ only in counting, which adds the ellipsis after the total.
    const struct {
        FindStatus status;
        const char* text;
    } CASES[] = {
        {{3, 120, false, FindWrap::None}, "3 / 120"},
        {{3, 120, true, FindWrap::None}, "3 / 120…"},
        {{0, 0, false, FindWrap::None}, "0 / 0"},
    };
    for (const auto& c : CASES) EXPECT_EQ(find_count_text(c.status), c.text);
}

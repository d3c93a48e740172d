#pragma once
// The find bar's matcher: literal text, folded on both sides (codec/text_folding.h).
//
// - Smart case: case is ignored unless the query holds a capital (is_capital); full-width and
//   half-width forms match each other in both cases.
// - A match covers whole characters of the text: it neither begins nor ends inside the folded
//   form of one ("ss" matches "ß", "s" does not; "カ" does not match the カ of "ガ"), and it does
//   not end just before a combining mark that belongs to its last character (the "e" of
//   "e" U+0301 is part of "é").
// - Ill-formed bytes in the text are matched by nothing and no match spans them; U+FFFD in the
//   query matches only U+FFFD written out in the text.
// - Matches are byte ranges of the original UTF-8 text, found left to right without overlap:
//   after a match the search goes on at its end ("aaa" in "aaaa" is one match, at 0).
//
// The search is resumable, so a view can take a long text in bounded steps between frames:
// find looks at matches that begin in [from, to) and hands back where to go on. A match that
// begins before `to` may read on past it, up to the end of `text`; so steps over one text, each
// starting where the last one stopped, find exactly what one call over the whole would.
// A whole short string (a CSV cell, a PDF page's text) is just find_all; text in UTF-16 (the
// PDF engine's) has find_all_utf16.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/match_starts.h"
#include "core/byte_range.h"
#include "codec/text_folding.h"

// Whether the text handed to find is all there is, or the part of a longer text read so far
// (a document still loading, a file read in pieces). With more to follow, a match that could
// run on past the end is left undecided: find stops before it, to be asked again when the
// text has grown.
enum class TextEnd { Final, MoreFollows };

class TextMatcher {
public:
    explicit TextMatcher(std::string_view query);
    // With a folding of the caller's own (tests of the stand-in folding); the folding must
    // outlive the matcher and hold `case_sensitive` ? CaseMode::Match : CaseMode::Ignore.
    TextMatcher(std::string_view query, const CharacterFolding& folding);

    bool empty() const { return pattern_.empty(); }
    bool case_sensitive() const { return folding_->mode() == CaseMode::Match; }
    // The query as compared: folded, UTF-8.
    const std::string& folded_query() const { return pattern_; }

    // Appends the matches that begin in [from, to) of `text` to `out`, stopping once it has
    // appended `max_matches`. Returns the position to go on from: the end of the last match
    // when it stopped for `max_matches`, the start of an undecided match (TextEnd::MoreFollows),
    // otherwise `to` or the end of a match that ran on past it. It may also stop early, at a
    // match yet to be tried, after checking candidates has cost several times the step's own
    // length (a long query over text made of its first letters), so that a step stays bounded;
    // it then still gets past at least one candidate. `from` and `to` may fall inside
    // characters. An empty matcher finds nothing and hands back `to`.
    std::size_t find(std::string_view text, std::size_t from, std::size_t to, std::vector<ByteRange>& out,
                     std::size_t max_matches = SIZE_MAX, TextEnd end = TextEnd::Final) const;

    // Every match in `text`.
    std::vector<ByteRange> find_all(std::string_view text) const;
    // Whether `text` holds a match at all (a row filter, a page that has hits).
    bool contains(std::string_view text) const;

private:
    enum class Verdict { Match, NoMatch, Undecided };
    struct Trial {
        Verdict verdict;
        std::size_t end;  // the match's end, for Verdict::Match
        std::size_t cost; // bytes of text read
    };

    Trial try_at(std::string_view text, std::size_t start, TextEnd end) const;
    Verdict ends_cleanly(std::string_view text, std::size_t pos, TextEnd end) const;

    const CharacterFolding* folding_;
    std::string pattern_;
    MatchStartScanner scanner_;
    // The pattern's first bytes while they are ASCII (at most 8), compared in one step: text
    // bytes agree when (word | case bits) equals them under the mask. A letter's case bit
    // (0x20 where case is ignored) makes both its forms agree and nothing else.
    std::size_t ascii_prefix_ = 0;
    std::uint64_t prefix_word_ = 0, prefix_case_bits_ = 0, prefix_mask_ = 0;
};

// A search that a view runs between frames over its own text, in steps of about `step_bytes`.
struct SearchProgress {
    std::size_t next = 0;  // where the next step begins
    std::vector<ByteRange> matches;
};
// One step; true once the search has reached the end of a TextEnd::Final text. With
// TextEnd::MoreFollows it stops at the end of what is there and can be stepped again later.
bool search_step(const TextMatcher& matcher, std::string_view text, TextEnd end, SearchProgress& progress,
                 std::size_t step_bytes);

// Matches in text that comes as UTF-16 (a PDF page's text from the engine), as ranges of code
// unit indices [begin, end). An unpaired surrogate is ill-formed, so matched by nothing.
struct UnitRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const UnitRange&) const = default;
};
std::vector<UnitRange> find_all_utf16(const TextMatcher& matcher, std::u16string_view text);

// A search over text that comes in pieces which are not kept together (a file read a block at a
// time): each piece is handed to feed in order, then finish. Matches are byte ranges of the
// whole stream. A piece is searched where it lies; only the bytes of a match still undecided
// at its end are kept, to be joined with the next.
class StreamSearch {
public:
    explicit StreamSearch(const TextMatcher& matcher) : matcher_(&matcher) {}
    void feed(std::string_view piece, std::vector<ByteRange>& out);
    void finish(std::vector<ByteRange>& out);

private:
    const TextMatcher* matcher_;
    std::string held_;  // the stream's bytes from held_offset_ on, from where the search goes on
    std::size_t held_offset_ = 0;
};

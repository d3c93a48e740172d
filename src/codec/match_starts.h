#pragma once
// Where in a text a match of a folded pattern can begin, and a fast scan for those places.
// A match begins at a character whose folded form is a prefix of the pattern: for an ASCII
// byte that is one comparison; for the rest, the characters that qualify are looked up once per
// pattern (the folding lists every character that does not fold to itself) and kept as their
// first two bytes. Scanning then looks at bytes, not characters: most text never needs to be
// decoded, and for a pattern of ASCII letters the kana and kanji of a Japanese log are skipped
// by their second byte.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codec/text_folding.h"

struct MatchStarts {
    // A match can begin at an ASCII byte b when ascii[b]; at a lead byte L followed by a
    // continuation byte S when bit S - 0x80 of lead_seconds[L] is set.
    bool ascii[128] = {};
    std::uint64_t lead_seconds[256] = {};

    // What the vector scan compares, a superset of the above: the ASCII bytes that fold to the
    // pattern's first byte; when the pattern is longer, those that fold to its second byte
    // (the byte after an ASCII start must be one of them or not ASCII); per lead byte the
    // range of second bytes its mask spans.
    struct LeadRange {
        unsigned char lead, low, high;
    };
    std::vector<unsigned char> first_bytes;
    std::vector<unsigned char> second_bytes;
    bool check_second = false;
    std::vector<LeadRange> lead_ranges;

    // True when a match may begin at `pos` (some places it names still fail the full check; a
    // lead byte at the very end of the text is named, as it may begin a match once it grows).
    bool at(std::string_view text, std::size_t pos) const {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) return ascii[byte];
        const std::uint64_t seconds = lead_seconds[byte];
        if (seconds == 0) return false;
        if (pos + 1 >= text.size()) return true;
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        return (second & 0xC0) == 0x80 && ((seconds >> (second - 0x80)) & 1) != 0;
    }
};

// The places where a match of `pattern` (folded with `folding`, not empty) can begin.
MatchStarts match_starts(std::string_view pattern, const CharacterFolding& folding);

// Finds the places `starts` names, 16 bytes a step with SSE2 where the compiler offers it
// (every x86-64); elsewhere a byte loop gives the same answers. Made once per search step:
// it holds the comparison values ready. `starts` must outlive it.
class MatchStartScanner {
public:
    explicit MatchStartScanner(const MatchStarts& starts);
    // The first place in [from, to) of `text` where a match may begin, or `to`.
    std::size_t next(std::string_view text, std::size_t from, std::size_t to) const;

private:
    // Up to this many lead bytes are compared one by one; past it, any lead byte is a place to
    // look at (a pattern whose first letter has that many look-alikes is rare).
    static constexpr std::size_t MAX_LEADS = 12;
    static constexpr std::size_t MAX_BYTES = 4;  // ASCII bytes folding to one byte: 'k', 'K' and so on

    // The comparison values, each byte repeated 16 times, loaded as vectors by the scan.
    using Lanes = unsigned char[16];
    struct LeadLanes {
        alignas(16) Lanes lead, low, span;
    };

    static constexpr std::size_t BLOCK = 16;

    // The places in the 16 bytes at `block` (17 readable: the byte after is looked at too).
    std::uint32_t block_mask(const unsigned char* block) const;

    const MatchStarts* starts_;
    bool vector_ = false;
    bool check_second_ = false;
    alignas(16) Lanes first_[MAX_BYTES] = {};
    alignas(16) Lanes second_[MAX_BYTES] = {};
    std::size_t first_count_ = 0, second_count_ = 0;
    LeadLanes leads_[MAX_LEADS] = {};
    std::size_t lead_count_ = 0;
    bool any_lead_ = false;
    // The last block scanned and its places not yet handed out, so that a block with several
    // is looked at once.
    mutable std::size_t block_ = SIZE_MAX;
    mutable std::uint32_t block_mask_ = 0;
};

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
    // How many bytes after an ASCII first byte are looked at: those of the pattern's next bytes
    // that follow ASCII bytes only, so each stands for a character of its own in the text.
    static constexpr std::size_t MAX_FOLLOWING = 2;

    // A match can begin at an ASCII byte b when ascii[b] and each of the next `following`
    // bytes is not ASCII or has following_ascii[k][byte] (it folds to the pattern's byte k + 1);
    // at a lead byte L followed by a continuation byte S only when bit S - 0x80 of
    // lead_seconds[L] is set, and then when the character's first three bytes (two for a
    // character of two) are among first_characters.
    bool ascii[128] = {};
    std::size_t following = 0;
    bool following_ascii[MAX_FOLLOWING][128] = {};
    std::uint64_t lead_seconds[256] = {};
    std::vector<std::uint32_t> first_characters;  // character_key of each, ascending

    // What the vector scan compares, the same or a superset: the ASCII bytes that fold to the
    // pattern's first byte and to each of the following ones; per lead byte the range of
    // second bytes its mask spans.
    struct LeadRange {
        unsigned char lead, low, high;
    };
    std::vector<unsigned char> first_bytes;
    std::vector<unsigned char> following_bytes[MAX_FOLLOWING];
    std::vector<LeadRange> lead_ranges;

    // A character's first three bytes (the third 0 for a character of two), for the lookup.
    static std::uint32_t character_key(unsigned char lead, unsigned char second, unsigned char third) {
        return std::uint32_t{lead} << 16 | std::uint32_t{second} << 8 | (lead >= 0xE0 ? third : 0);
    }

    // True when a match may begin at `pos` (some places it names still fail the full check; a
    // character cut short by the end of the text is named, as it may begin a match once the
    // text grows).
    bool at(std::string_view text, std::size_t pos) const {
        const auto current = static_cast<unsigned char>(text[pos]);
        if (current < 0x80) {
            if (!ascii[current]) return false;
            for (std::size_t k = 0; k < following && pos + 1 + k < text.size(); ++k) {
                const auto next = static_cast<unsigned char>(text[pos + 1 + k]);
                if (next < 0x80 && !following_ascii[k][next]) return false;
            }
            return true;
        }
        const std::uint64_t seconds = lead_seconds[current];
        if (seconds == 0) return false;
        const std::size_t bytes = current >= 0xE0 ? 3 : 2;
        if (text.size() - pos < bytes) return true;
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        if ((second & 0xC0) != 0x80 || ((seconds >> (second - 0x80)) & 1) == 0) return false;
        const auto third = bytes == 3 ? static_cast<unsigned char>(text[pos + 2]) : 0;
        const std::uint32_t key = character_key(current, second, third);
        for (const std::uint32_t first : first_characters)
            if (first == key) return true;
        return false;
    }
};

// The places where a match of `pattern` (folded with `folding`, not empty) can begin.
MatchStarts match_starts(std::string_view pattern, const CharacterFolding& folding);

// Where a scan left off in its last block: the block and its places not yet handed out, so
// that a block with several is looked at once. Held by the caller, one per pass over a text.
struct ScanCursor {
    std::size_t block = SIZE_MAX;
    std::uint32_t mask = 0;
};

// Finds the places `starts` names, 32 bytes a step: with AVX2 where the processor has it
// (a table look-up classifies every byte at once, whatever the number of lead bytes), else
// with SSE2 where the compiler offers it (every x86-64), else a byte loop; all give the same
// answers. Made once per pattern, holding the comparison values ready; a plain value.
enum class ScanWidth { Widest, Sse2, Bytes };  // the narrower ones for tests

class MatchStartScanner {
public:
    MatchStartScanner() = default;  // names no place
    explicit MatchStartScanner(MatchStarts starts, ScanWidth width = ScanWidth::Widest);

    const MatchStarts& starts() const { return starts_; }
    // The first place in [from, to) of `text` where a match may begin, or `to`. Calls with the
    // same cursor go forward through one text.
    std::size_t next(std::string_view text, std::size_t from, std::size_t to, ScanCursor& cursor) const;

private:
    // Up to this many lead bytes have their second bytes checked by the vector scan; past it,
    // every one of those lead bytes goes to the byte check (a pattern whose first letter has
    // that many look-alikes is rare).
    static constexpr std::size_t MAX_LEADS = 12;
    static constexpr std::size_t MAX_BYTES = 4;  // ASCII bytes folding to one byte: 'k', 'K' and so on
    static constexpr std::size_t BLOCK = 32;

    // A comparison value repeated across a vector.
    struct alignas(32) Lanes {
        unsigned char bytes[32];
    };
    struct LeadLanes {
        Lanes lead, low, span;
    };
    // A character that may begin a match, by its first three bytes (two when it has two).
    struct CharacterLanes {
        Lanes lead, second, third;
        bool has_third;
    };
    // Up to this many such characters are compared whole, which for a pattern beginning with
    // kana skips the other kana of its block; past it, lead bytes and second-byte ranges do.
    static constexpr std::size_t MAX_CHARACTERS = 6;

    // The places in the 32 bytes at `block` as bits (BLOCK + MAX_FOLLOWING readable: the
    // bytes after are looked at too), and in 16 of them.
    std::uint32_t block_mask(const unsigned char* block) const;
    std::uint32_t lane_mask(const unsigned char* at) const;
    std::uint32_t block_mask_avx2(const unsigned char* block) const;

    MatchStarts starts_;
    // Bytes that may begin a match at all, for the byte loop: most bytes are none.
    bool may_begin_[256] = {};
    bool vector_ = false;
    bool avx2_ = false;
    Lanes first_[MAX_BYTES] = {};
    std::size_t first_count_ = 0;
    // Per following byte checked, its ASCII values.
    Lanes following_lanes_[MatchStarts::MAX_FOLLOWING][MAX_BYTES] = {};
    std::size_t following_counts_[MatchStarts::MAX_FOLLOWING] = {};
    std::size_t following_count_ = 0;
    CharacterLanes characters_[MAX_CHARACTERS] = {};
    std::size_t character_count_ = 0;
    LeadLanes leads_[MAX_LEADS] = {};
    std::size_t lead_count_ = 0;
    bool many_leads_ = false;
    // The AVX2 classification: byte b is a first byte when low_nibble[b & 15] & high_nibble[b >> 4]
    // is not 0; each high nibble in use has a bit of its own, so the test is exact. ascii_bits
    // and lead_bits split those bits by whether the byte is ASCII.
    Lanes low_nibble_ = {}, high_nibble_ = {};
    unsigned char ascii_bits_ = 0, lead_bits_ = 0;
};

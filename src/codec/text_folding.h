#pragma once
// Folded forms of characters, for the find bar's matching. Every character maps to a sequence
// of code points (kept as UTF-8) so that what a reader takes for the same text compares equal
// byte for byte:
//   ignoring case   NFKD of the full Unicode case folding of NFKD, repeated until it stands
//                   still (Unicode's compatibility caseless match, one character at a time)
//   matching case   NFKD alone
// Both take full-width and half-width forms to their ordinary forms (ＡＢＣ → ABC, ｶ → カ) and
// split characters into a base and combining marks, so that text composed differently on the
// two sides comes out as the same units: ｶﾞ → カ U+3099, and ガ → カ U+3099 too.
//
// Where ICU's compatibility data (nfkc.nrm) cannot be opened, the folding stands back to
// canonical decomposition (NFD, whose data is built into ICU's common library) plus a table of
// our own for full-width ASCII, the ideographic space and half-width katakana: accents, case
// and the widths Japanese text mixes still match; ligatures, circled letters and the like do
// not. It never fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class CaseMode { Ignore, Match };

class CharacterFolding {
public:
    // The process's folding for `mode`, made on first use (a few milliseconds: only the code
    // points whose folded form differs from themselves are worked out) and kept for the life of
    // the process. Safe to call from any thread.
    static const CharacterFolding& shared(CaseMode mode);

    // A folding of its own. `use_compatibility_data` false makes the stand-in described above
    // even where the data is there (the tests compare the two).
    CharacterFolding(CaseMode mode, bool use_compatibility_data);

    CaseMode mode() const { return mode_; }
    // False when the built-in width table stands in for ICU's compatibility data.
    bool has_compatibility_data() const { return compatibility_; }

    // An ASCII byte's folded form, itself ASCII ('A' → 'a' ignoring case).
    unsigned char fold_ascii(unsigned char c) const { return ascii_[c & 0x7F]; }

    // The folded form of `c` as UTF-8; empty when `c` folds to itself, which is what nearly
    // every character does.
    std::string_view special(char32_t c) const {
        if (c >= 0x110000) return {};
        const std::uint32_t entry = entries_[std::size_t{index_[c >> BLOCK_BITS]} << BLOCK_BITS | (c & BLOCK_MASK)];
        return std::string_view(pool_).substr(entry >> 8, entry & 0xFF);
    }

    // Every code point whose folded form is not itself, ascending.
    const std::vector<char32_t>& special_code_points() const { return specials_; }

private:
    static constexpr unsigned BLOCK_BITS = 6;
    static constexpr char32_t BLOCK_MASK = (1u << BLOCK_BITS) - 1;

    void add(char32_t c, std::string_view folded);

    CaseMode mode_;
    bool compatibility_ = false;
    unsigned char ascii_[128] = {};
    // Two-level table: index_ picks a block of 64 entries (block 0 is all "itself"); an entry
    // is the folded form's offset in pool_ (upper 24 bits) and its length (lower 8).
    std::vector<std::uint16_t> index_;
    std::vector<std::uint32_t> entries_;
    std::string pool_;
    std::vector<char32_t> specials_;
};

// `text` folded character by character; an ill-formed sequence folds as U+FFFD.
std::string fold_text(std::string_view text, const CharacterFolding& folding);

// The canonical combining class of `c`: 0 for a starter, non-zero for a combining mark that
// belongs to the character before it (U+0301, the voiced sound mark U+3099).
std::uint8_t combining_class(char32_t c);

// True when `c` counts as a capital letter for smart case: it, or a part of its folded form
// when matching case, changes when lower-cased ('A', 'Ä', 'Ａ', 'Σ'; not 'ß' or 'ς', which
// fold to other letters but are lower case already).
bool is_capital(char32_t c);

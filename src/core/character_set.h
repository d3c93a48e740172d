#pragma once
// A set of Unicode code points (U+0000..U+10FFFF), one bit each: 136 KiB, so a set can hold
// a whole document's characters, emoji and the supplementary ideographs included, and still
// be tested in one step per character.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CharacterSet {
public:
    static constexpr char32_t END = 0x110000;  // one past the last code point

    CharacterSet() : words_(WORD_COUNT, 0) {}

    bool test(char32_t c) const { return c < END && (words_[c / 64] >> (c % 64) & 1u) != 0; }

    // Adds `c` (ignored past U+10FFFF); true when it was not in the set yet.
    bool insert(char32_t c) {
        if (c >= END) return false;
        std::uint64_t& word = words_[c / 64];
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        if ((word & bit) != 0) return false;
        word |= bit;
        ++count_;
        return true;
    }

    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    void clear() {
        if (count_ == 0) return;
        std::fill(words_.begin(), words_.end(), 0);
        count_ = 0;
    }

    void insert_all(const CharacterSet& other) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < WORD_COUNT; ++i) {
            words_[i] |= other.words_[i];
            total += static_cast<std::size_t>(std::popcount(words_[i]));
        }
        count_ = total;
    }

    // Calls visit(first, last) for each run of consecutive members, in order.
    template <class Visit>
    void for_each_range(Visit&& visit) const {
        char32_t c = 0;
        while (c < END) {
            c = next_member(c);
            if (c >= END) return;
            const char32_t first = c;
            while (c + 1 < END && test(c + 1)) ++c;
            visit(first, c);
            ++c;
        }
    }

    // Calls visit(c) for each member, in order.
    template <class Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t i = 0; i < WORD_COUNT; ++i)
            for (std::uint64_t word = words_[i]; word != 0; word &= word - 1)
                visit(static_cast<char32_t>(i * 64 + static_cast<std::size_t>(std::countr_zero(word))));
    }

private:
    static constexpr std::size_t WORD_COUNT = END / 64;

    // The first member at or after `c`, or END; empty words are skipped whole.
    char32_t next_member(char32_t c) const {
        std::size_t i = c / 64;
        std::uint64_t word = words_[i] & (~std::uint64_t{0} << (c % 64));
        while (word == 0) {
            if (++i == WORD_COUNT) return END;
            word = words_[i];
        }
        return static_cast<char32_t>(i * 64 + static_cast<std::size_t>(std::countr_zero(word)));
    }

    std::vector<std::uint64_t> words_;
    std::size_t count_ = 0;
};

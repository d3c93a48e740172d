#pragma once
// A growable list of bits, 64 to a word, that takes another list's bits in bulk: the text
// view's facts of each line, handed over a stretch of lines at a time while a file is read.

#include <cstddef>
#include <cstdint>
#include <vector>

class BitList {
public:
    bool operator[](std::size_t index) const { return (words_[index / 64] >> (index % 64) & 1u) != 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void push_back(bool bit) {
        if (size_ % 64 == 0) words_.push_back(0);
        if (bit) words_.back() |= std::uint64_t{1} << (size_ % 64);
        ++size_;
    }

    void set(std::size_t index, bool bit) {
        const std::uint64_t mask = std::uint64_t{1} << (index % 64);
        words_[index / 64] = bit ? words_[index / 64] | mask : words_[index / 64] & ~mask;
    }

    void append(const BitList& other) {
        const unsigned shift = size_ % 64;
        if (shift == 0) {
            words_.insert(words_.end(), other.words_.begin(), other.words_.end());
        } else {
            for (const std::uint64_t word : other.words_) {
                words_.back() |= word << shift;
                words_.push_back(word >> (64 - shift));
            }
        }
        size_ += other.size_;
        words_.resize((size_ + 63) / 64);  // drops a word the shift left empty
    }

    void reserve(std::size_t bits) { words_.reserve((bits + 63) / 64); }
    void clear() {
        words_ = {};
        size_ = 0;
    }

private:
    std::vector<std::uint64_t> words_;  // bits past size_ are zero
    std::size_t size_ = 0;
};

#pragma once
// A list of unsigned offsets or counts that takes 32 bits per value while every value fits,
// as they nearly always do (a file below 4 GiB): the CSV table's field and record ends, the
// text view's line and row starts. A list that only rises (offsets into a file, in order)
// stays at 32 bits past 4 GiB too: it keeps the low half of each value and, for every 4 GiB
// passed, the index where values began to exceed it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

// A growable list of unsigned values, stored in 32 bits while each value fits or the list
// rises; a value that needs more and falls below the 4 GiB stretch of the one before it
// moves the whole list to 64 bits once.
class OffsetList {
public:
    void push_back(std::uint64_t value) {
        if (!wide_ && value >> 32 == high_starts_.size()) [[likely]] {
            narrow_values_.push_back(static_cast<std::uint32_t>(value));
        } else {
            push_back_slow(value);
        }
    }
    void append(const std::uint64_t* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) push_back(values[i]);
    }
    // The values of `other` after these, in bulk while both lists are 32-bit.
    void append(const OffsetList& other) {
        if (wide_ || other.wide_) {
            for (std::size_t i = 0; i < other.size(); ++i) push_back(other[i]);
            return;
        }
        std::size_t from = 0;
        for (std::size_t stretch = 0; stretch <= other.high_starts_.size(); ++stretch) {
            const std::size_t to = stretch < other.high_starts_.size() ? other.high_starts_[stretch] : other.size();
            if (from == to) continue;
            push_back(other[from]);  // opens the value's 4 GiB stretch here (or goes wide)
            if (wide_) {
                for (std::size_t i = from + 1; i < other.size(); ++i) push_back(other[i]);
                return;
            }
            narrow_values_.insert(narrow_values_.end(), other.narrow_values_.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                                  other.narrow_values_.begin() + static_cast<std::ptrdiff_t>(to));
            from = to;
        }
    }
    std::uint64_t operator[](std::size_t index) const {
        if (wide_) return wide_values_[index];
        if (high_starts_.empty()) [[likely]] return narrow_values_[index];
        return narrow_values_[index] | high_part(index) << 32;
    }
    std::uint64_t back() const { return (*this)[size() - 1]; }
    void pop_back() {
        if (wide_) {
            wide_values_.pop_back();
            return;
        }
        narrow_values_.pop_back();
        while (!high_starts_.empty() && high_starts_.back() >= narrow_values_.size()) high_starts_.pop_back();
    }

    // Reads the values in order, for the standard searches (upper_bound over row starts).
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::uint64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::uint64_t;
        const_iterator() = default;
        const_iterator(const OffsetList* list, std::size_t index) : list_(list), index_(index) {}
        std::uint64_t operator*() const { return (*list_)[index_]; }
        std::uint64_t operator[](difference_type n) const { return (*list_)[index_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++index_; return old; }
        const_iterator operator--(int) { const_iterator old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
        const_iterator& operator-=(difference_type n) { index_ -= static_cast<std::size_t>(n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.index_ == b.index_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.index_ <=> b.index_; }

    private:
        const OffsetList* list_ = nullptr;
        std::size_t index_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // Where the values live: changes only when the list is filled anew.
    const void* data() const { return wide_ ? static_cast<const void*>(wide_values_.data()) : narrow_values_.data(); }
    std::size_t size() const { return wide_ ? wide_values_.size() : narrow_values_.size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        narrow_values_ = {};
        wide_values_ = {};
        high_starts_ = {};
        wide_ = false;
    }
    void reserve(std::size_t count) {
        if (wide_) {
            wide_values_.reserve(count);
        } else {
            narrow_values_.reserve(count);
        }
    }
    // The block the values live in, memory_bytes() long: for advice to the system about it.
    void* storage() { return wide_ ? static_cast<void*>(wide_values_.data()) : narrow_values_.data(); }
    // Takes over a list filled by a caller that knew the bound of its values up front.
    void assign(std::vector<std::uint32_t>&& values) {
        clear();
        narrow_values_ = std::move(values);
    }
    void assign(std::vector<std::uint64_t>&& values) {
        clear();
        wide_values_ = std::move(values);
        wide_ = true;
    }
    // Gives back spare capacity only when a size guess went badly wrong (more than half
    // unused). Shrinking copies the whole list and holds both copies at once, while the
    // untouched tail of a large block costs address space, not memory.
    void trim_capacity() {
        if (narrow_values_.capacity() - narrow_values_.size() > narrow_values_.capacity() / 2) narrow_values_.shrink_to_fit();
        if (wide_values_.capacity() - wide_values_.size() > wide_values_.capacity() / 2) wide_values_.shrink_to_fit();
    }
    std::size_t memory_bytes() const {
        return narrow_values_.capacity() * sizeof(std::uint32_t) + wide_values_.capacity() * sizeof(std::uint64_t);
    }
    // Every value is kept in 64 bits (it stops being 32-bit only for a list that falls past 4 GiB).
    bool wide() const { return wide_; }

private:
    // How many 4 GiB stretches lie below the value at `index`.
    std::uint64_t high_part(std::size_t index) const {
        std::uint64_t high = 0;
        while (high < high_starts_.size() && high_starts_[high] <= index) ++high;
        return high;
    }

    void push_back_slow(std::uint64_t value) {
        if (!wide_ && value >> 32 > high_starts_.size()) {
            while (high_starts_.size() < value >> 32) high_starts_.push_back(narrow_values_.size());
            narrow_values_.push_back(static_cast<std::uint32_t>(value));
            return;
        }
        if (!wide_) {
            wide_values_.reserve(narrow_values_.size() + 1);
            for (std::size_t i = 0; i < narrow_values_.size(); ++i) wide_values_.push_back((*this)[i]);
            narrow_values_ = {};
            high_starts_ = {};
            wide_ = true;
        }
        wide_values_.push_back(value);
    }

    std::vector<std::uint32_t> narrow_values_;
    std::vector<std::uint64_t> wide_values_;
    // high_starts_[k]: the index of the first value at or above (k + 1) * 4 GiB, for a 32-bit
    // list that has passed 4 GiB; a value that jumps several stretches at once repeats its index.
    std::vector<std::size_t> high_starts_;
    bool wide_ = false;
};

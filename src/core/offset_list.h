#pragma once
// A list of unsigned offsets or counts that takes 32 bits per value while every value fits,
// as they nearly always do (a file below 4 GiB): the CSV table's field and record ends, the
// text view's line and row starts.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

// A growable list of unsigned values, stored in 32 bits until one needs more; then the
// whole list moves to 64 bits once.
class OffsetList {
public:
    void push_back(std::uint64_t value) {
        if (!wide_ && value <= std::numeric_limits<std::uint32_t>::max()) [[likely]] {
            narrow_values_.push_back(static_cast<std::uint32_t>(value));
        } else {
            push_back_wide(value);
        }
    }
    void append(const std::uint64_t* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (wide_ || values[i] > std::numeric_limits<std::uint32_t>::max()) {
                for (; i < count; ++i) push_back_wide(values[i]);
                return;
            }
            narrow_values_.push_back(static_cast<std::uint32_t>(values[i]));
        }
    }
    std::uint64_t operator[](std::size_t index) const { return wide_ ? wide_values_[index] : narrow_values_[index]; }
    std::uint64_t back() const { return (*this)[size() - 1]; }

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

private:
    void push_back_wide(std::uint64_t value) {
        if (!wide_) {
            wide_values_.assign(narrow_values_.begin(), narrow_values_.end());
            narrow_values_ = {};
            wide_ = true;
        }
        wide_values_.push_back(value);
    }

    std::vector<std::uint32_t> narrow_values_;
    std::vector<std::uint64_t> wide_values_;
    bool wide_ = false;
};

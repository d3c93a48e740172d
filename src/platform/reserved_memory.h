#pragma once
// Memory for a buffer that only grows and whose bytes never move: the address space is
// reserved whole up front and committed as the buffer is written, so one thread may write on
// past the end while another reads what was written before, and nothing is ever copied to a
// larger block.

#include <cstddef>

namespace platform {

class ReservedMemory {
public:
    ReservedMemory() = default;
    // Reserves `capacity` bytes of address space, none of it usable yet; an empty object when
    // the system refuses (capacity() is then 0).
    explicit ReservedMemory(std::size_t capacity);
    ReservedMemory(ReservedMemory&& other) noexcept;
    ReservedMemory& operator=(ReservedMemory&& other) noexcept;
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;
    ~ReservedMemory();

    char* data() const { return static_cast<char*>(base_); }
    std::size_t capacity() const { return capacity_; }

    // Makes the first `bytes` (rounded up to a large step, within the capacity) readable and
    // writable; false when they are beyond the capacity or the system has no memory for them.
    bool commit(std::size_t bytes);

private:
    void release();

    void* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t committed_ = 0;
};

}  // namespace platform

/*
 * Reserves one contiguous address range up front and makes its pages usable from the start onwards
 * as more is asked for, so the data never moves while it grows. Bytes may be touched only after
 * commit() has returned true for a count that covers them. A failed reservation throws nothing: it
 * shows when commit() refuses a non-zero count.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/reserved_memory.h"

namespace platform {

namespace {

constexpr std::size_t COMMIT_STEP = std::size_t{2} << 20;

}  // namespace

// Reserved address space costs no commit charge; committed pages do.
ReservedMemory::ReservedMemory(std::size_t capacity) {
    if (capacity == 0) return;
    void* base = VirtualAlloc(nullptr, capacity, MEM_RESERVE, PAGE_NOACCESS);
    if (base == nullptr) return;
    base_ = base;
    capacity_ = capacity;
}

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      committed_(std::exchange(other.committed_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        committed_ = std::exchange(other.committed_, 0);
    }
    return *this;
}

ReservedMemory::~ReservedMemory() { release(); }

void ReservedMemory::release() {
    // MEM_RELEASE demands a size of 0 and frees the whole reservation, committed pages included.
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
    base_ = nullptr;
    capacity_ = committed_ = 0;
}

bool ReservedMemory::commit(std::size_t bytes) {
    if (bytes <= committed_) return true;
    if (bytes > capacity_) return false;
    // Rounds up to whole 2 MiB steps, so 3 MiB commits 4 MiB, but never past the reservation's
    // end.
    const std::size_t target = std::min(capacity_, (bytes + COMMIT_STEP - 1) / COMMIT_STEP * COMMIT_STEP);
    if (VirtualAlloc(data() + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
    committed_ = target;
    return true;
}

}  // namespace platform

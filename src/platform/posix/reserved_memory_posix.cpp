#include <sys/mman.h>

#include <algorithm>
#include <utility>

#include "platform/platform.h"
#include "platform/reserved_memory.h"

namespace platform {

namespace {

// Committed in steps of this much: few system calls, and whole huge pages where the kernel
// gives them.
constexpr std::size_t COMMIT_STEP = std::size_t{2} << 20;

}  // namespace

// PROT_NONE address space counts against no memory limit, even under strict overcommit; the
// pages made writable do, as they are committed.
ReservedMemory::ReservedMemory(std::size_t capacity) {
    if (capacity == 0) return;
    void* base = ::mmap(nullptr, capacity, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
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
    if (base_ != nullptr) ::munmap(base_, capacity_);
    base_ = nullptr;
    capacity_ = committed_ = 0;
}

bool ReservedMemory::commit(std::size_t bytes) {
    if (bytes <= committed_) return true;
    if (bytes > capacity_) return false;
    const std::size_t target = std::min(capacity_, (bytes + COMMIT_STEP - 1) / COMMIT_STEP * COMMIT_STEP);
    if (::mprotect(data() + committed_, target - committed_, PROT_READ | PROT_WRITE) != 0) return false;
    advise_huge_pages(data() + committed_, target - committed_);
    committed_ = target;
    return true;
}

}  // namespace platform

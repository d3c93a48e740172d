// Mapped files that another program may cut short. Reading a page of a MAP_PRIVATE file
// mapping past the file's new end raises SIGBUS; the handler below maps a page of zeros over
// the faulting page of a guarded mapping, so the read that faulted is restarted and finds
// zeros, and flags the mapping. Everything the handler touches is a lock-free atomic or a
// system call (mmap, sigaction), and it saves errno: it is async-signal-safe, whichever thread
// it interrupts.

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/guarded_mapping.h"

namespace platform {

namespace {

// A guarded range. `sequence` is odd while the range is being changed, so the handler never
// acts on half of an old range and half of a new one.
struct Guard {
    std::atomic<bool> taken{false};
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};

// More than the program ever keeps open at once (a document and the fonts).
constexpr int GUARD_COUNT = 64;
Guard guards[GUARD_COUNT];
std::uintptr_t page_size = 4096;
struct sigaction previous_action {};

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free,
              "the handler may only use lock-free atomics");

bool in_guard(Guard& guard, std::uintptr_t address) {
    const std::uint32_t before = guard.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0) return false;
    const std::uintptr_t begin = guard.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = guard.end.load(std::memory_order_acquire);
    return guard.sequence.load(std::memory_order_acquire) == before && begin <= address && address < end;
}

// What would have happened without us: the handler installed before ours, or the default
// action, which ends the process once the faulting instruction runs again.
void pass_on(int signal_number, siginfo_t* info, void* context) {
    if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
        previous_action.sa_sigaction(signal_number, info, context);
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal_number);
    } else {
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigaction(signal_number, &default_action, nullptr);
    }
}

void on_bus_error(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard& guard : guards) {
        if (!in_guard(guard, address)) continue;
        void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
        if (mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            guard.lost.store(true, std::memory_order_release);
            errno = saved_errno;
            return;
        }
    }
    errno = saved_errno;
    pass_on(signal_number, info, context);
}

void install_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous_action);
    });
}

int take_guard(std::string_view bytes) {
    install_handler();
    for (int i = 0; i < GUARD_COUNT; ++i) {
        Guard& guard = guards[i];
        bool expected = false;
        if (!guard.taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
        guard.lost.store(false, std::memory_order_release);
        guard.sequence.fetch_add(1, std::memory_order_acq_rel);
        guard.begin.store(reinterpret_cast<std::uintptr_t>(bytes.data()), std::memory_order_release);
        guard.end.store(reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size(), std::memory_order_release);
        guard.sequence.fetch_add(1, std::memory_order_acq_rel);
        return i;
    }
    return -1;
}

void give_back_guard(int index) {
    Guard& guard = guards[index];
    guard.sequence.fetch_add(1, std::memory_order_acq_rel);
    guard.begin.store(0, std::memory_order_release);
    guard.end.store(0, std::memory_order_release);
    guard.sequence.fetch_add(1, std::memory_order_acq_rel);
    guard.taken.store(false, std::memory_order_release);
}

}  // namespace

GuardedMapping::GuardedMapping(GuardedMapping&& other) noexcept
    : file_(std::move(other.file_)), guard_(std::exchange(other.guard_, -1)) {}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        release_guard();
        file_ = std::move(other.file_);
        guard_ = std::exchange(other.guard_, -1);
    }
    return *this;
}

// The guard goes before the pages: a fault on an unmapped page is a SIGSEGV, never ours.
GuardedMapping::~GuardedMapping() { release_guard(); }

void GuardedMapping::release_guard() {
    if (guard_ >= 0) give_back_guard(guard_);
    guard_ = -1;
}

bool GuardedMapping::pages_lost() const { return guard_ >= 0 && guards[guard_].lost.load(std::memory_order_acquire); }

Result<GuardedMapping> map_file_guarded(const std::filesystem::path& path) {
    auto file = map_file(path);
    if (!file) return Result<GuardedMapping>::failure(file.error());
    GuardedMapping mapping;
    mapping.file_ = std::move(file).value();
    if (!mapping.bytes().empty()) {
        mapping.guard_ = take_guard(mapping.bytes());
        // Every guard in use: the caller reads the file some other way.
        if (mapping.guard_ < 0) return Result<GuardedMapping>::failure(os_error_text(EMFILE));
    }
    return mapping;
}

}  // namespace platform

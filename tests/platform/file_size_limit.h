#pragma once
// Makes the system refuse writes past `bytes` in this process, as a full disk would, without
// root: RLIMIT_FSIZE lowered and SIGXFSZ ignored (the write then fails with EFBIG). Both are
// put back when the object goes, whatever the test did in between.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        saved_valid_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        if (!saved_valid_) return;
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (saved_valid_) ::setrlimit(RLIMIT_FSIZE, &saved_);
        if (previous_handler_ != SIG_ERR) std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force; a test cannot show anything without it.
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_ERR;
    bool saved_valid_ = false;
    bool active_ = false;
};

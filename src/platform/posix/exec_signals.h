#pragma once
// What a child of the viewer does to its signals before exec: masks and ignored signals
// survive exec, and a started program must get the defaults. Async-signal-safe.

#include <signal.h>

namespace platform {

inline void reset_signals_for_exec() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP) sigaction(signal_number, &default_action, nullptr);
    }
}

}  // namespace platform

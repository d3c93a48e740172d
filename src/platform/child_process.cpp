/*
 * Moves a child's handles between owners, leaving -1 behind in the source, so that release() ends,
 * closes and reaps each child once, whichever object holds it last.
 */
#include "platform/child_process.h"

#include <utility>

namespace platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, -1)), input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)), job_(std::exchange(other.job_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held until now is killed and reaped before its handles are overwritten.
        release();
        process_ = std::exchange(other.process_, -1);
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
        job_ = std::exchange(other.job_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

}  // namespace platform

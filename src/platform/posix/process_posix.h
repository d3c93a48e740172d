#pragma once
// The POSIX detached start with the choice of standard streams; process.h's
// start_detached_process is this with the streams inherited.

#include <filesystem>

#include "core/result.h"

namespace platform {

enum class StandardStreams {
    Inherit,
    NullDevice,  // stdin, stdout and stderr on /dev/null, for programs that chatter
};

Status start_detached_process(const std::filesystem::path& program, const std::filesystem::path& argument,
                              StandardStreams streams);

}  // namespace platform

#include "platform/open_url.h"

#include <filesystem>
#include <string>

#include "core/texts.h"
#include "platform/posix/process_posix.h"

namespace platform {

Status open_url(std::string_view url) {
    if (!is_openable_url(url)) return Status::failure(CANNOT_OPEN_URL + std::string(url));
    // xdg-open and the browsers it starts talk on their standard streams; none of that
    // belongs in the terminal the viewer was started from.
    const Status started =
        start_detached_process("xdg-open", std::filesystem::path(std::string(url)), StandardStreams::NullDevice);
    if (!started) return Status::failure("xdg-open: " + started.error());
    return success();
}

}  // namespace platform

/*
 * Names a compression's output and settles its fate: the written copy's size is read and compared
 * with the source's before anything is committed.
 */
#include "viewer/compression_output.h"

#include <optional>

#include "core/texts.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/status_line.h"

namespace fs = std::filesystem;

// `extension` comes without its dot: "a.png" with "jpg" gives "a_compressed.jpg" in the same
// folder.
fs::path compressed_output_path(const fs::path& source, std::string_view extension) {
    const std::string name = platform::file_stem_or(source, "output") + "_compressed." + std::string(extension);
    return platform::folder_of(source) / platform::path_from_utf8(name);
}

ToolOutcome not_smaller_outcome(std::uint64_t source_size, std::uint64_t new_size) {
    return tool_failure(ALREADY_SMALL + format_file_size(source_size) + SIZE_CHANGE_ARROW + format_file_size(new_size) +
                        ALREADY_SMALL_END);
}

ToolOutcome finish_compression(PendingOutput& written, std::uint64_t source_size) {
    const auto size = written.file().size();
    // A failed read becomes nullopt, not 0, which would pass below as smaller.
    const std::optional<std::uint64_t> new_size = size ? std::optional(size.value()) : std::nullopt;
    if (!new_size) {
        return tool_failure(COMPRESSED_SIZE_UNKNOWN + platform::path_display_text(written.output_path().filename()));
    }
    // Equal sizes count as not smaller: 500 against 500 returns before commit().
    if (*new_size >= source_size) return not_smaller_outcome(source_size, *new_size);
    // Success is reported only after the commit has worked.
    if (Status kept = written.commit(); !kept) return tool_failure(kept.error());
    return tool_success(COMPRESSION_DONE + platform::path_display_text(written.output_path().filename()) +
                        COMPRESSION_DONE_SIZES + format_file_size(source_size) + SIZE_CHANGE_ARROW + format_file_size(*new_size));
}

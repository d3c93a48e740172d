/*
 * Carries a tool's output from a temporary file to its final name. A PendingOutput picks a
 * temporary path beside the output, and finish_compression compares the size of what was written
 * there with the source before calling commit. On every other way out the destructor removes the
 * temporary file, so a refused or failed result leaves the output path untouched.
 */
#include "viewer/tool_outcome.h"

#include <atomic>
#include <system_error>

#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/status_line.h"

namespace fs = std::filesystem;

fs::path compressed_output_path(const fs::path& source, std::string_view extension) {
    const std::string name = platform::file_stem_or(source, "output") + "_compressed." + std::string(extension);
    return platform::folder_of(source) / platform::path_from_utf8(name);
}

PendingOutput::PendingOutput(fs::path output_path) : output_path_(std::move(output_path)) {
    // The process id separates running programs and the counter separates outputs within one, so
    // two tools writing the same output do not share a temporary file.
    static std::atomic<unsigned> counter{0};
    const fs::path folder = output_path_.parent_path();
    const std::string unique = ".brisklet-" + std::to_string(platform::process_id()) + "-" + std::to_string(counter++);
    fs::path name = output_path_.filename();
    name += platform::path_from_utf8(unique + ".tmp");
    // Staying in the output's folder lets commit rename the file rather than copy it across file
    // systems.
    temporary_path_ = folder.empty() ? name : folder / name;
}

PendingOutput::~PendingOutput() {
    std::error_code ignored;
    // After a successful commit nothing is left at this path and the call does nothing. The error
    // code overload keeps the destructor from throwing.
    fs::remove(temporary_path_, ignored);
}

Status PendingOutput::commit() {
    std::error_code error;
    fs::rename(temporary_path_, output_path_, error);
    if (error) return Status::failure(platform::os_error_text(error.value()));
    return success();
}

ToolOutcome finish_compression(PendingOutput& written, std::uint64_t source_size) {
    const auto new_size = platform::file_size(written.temporary_path());
    if (!new_size) {
        return tool_failure("圧縮したファイルのサイズを確認できませんでした: " +
                            platform::path_display_text(written.output_path().filename()));
    }
    // An equal size is refused too: only a copy at least one byte smaller is kept.
    if (*new_size >= source_size) {
        return tool_failure("既に十分小さいため圧縮できませんでした（" + format_file_size(source_size) + " → " +
                            format_file_size(*new_size) + "）");
    }
    if (Status kept = written.commit(); !kept) return tool_failure(kept.error());
    return tool_success("圧縮完了: " + platform::path_display_text(written.output_path().filename()) + "  " +
                        format_file_size(source_size) + " → " + format_file_size(*new_size));
}

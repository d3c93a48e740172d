#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/new_file.h"
#include "platform/platform.h"

// What a file tool reports: the success text, or the failure text without its prefix (the
// frame update adds "圧縮失敗: " or "分割保存失敗: ").
struct ToolOutcome {
    bool ok = false;
    std::string message;
};

inline ToolOutcome tool_success(std::string message) { return ToolOutcome{true, std::move(message)}; }
inline ToolOutcome tool_failure(std::string message) { return ToolOutcome{false, std::move(message)}; }

// Runs a file tool. Running out of memory (a huge page or picture) fails the tool with the
// system's out-of-memory text instead of ending the program; what was written so far is
// removed by the tool's PendingOutput as the stack unwinds.
template <class Tool>
ToolOutcome run_tool(Tool&& tool) {
    try {
        return tool();
    } catch (const std::bad_alloc&) {
        return tool_failure(platform::out_of_memory_text());
    }
}

// The sibling "{stem}_compressed.{extension}" of `source`; the stem is "output" when the
// source has no file name or its stem is not valid Unicode, the folder "." when it has none.
std::filesystem::path compressed_output_path(const std::filesystem::path& source, std::string_view extension);

// A file being written. Tools write to file(), a platform::NewFile in the output's own
// folder, and commit() moves it over the output name only once it is complete (compression:
// only when it is smaller than the source), so an existing file of that name is never lost
// to a failed run or one that keeps nothing, and a link planted anywhere on the way is never
// written through. Whatever is still at the temporary name is removed with this object.
class PendingOutput {
public:
    // In the folder `output_path` names (as reached through links: the user chose it).
    static Result<PendingOutput> create(std::filesystem::path output_path);
    // As `name` in a folder held open already.
    static Result<PendingOutput> create_in(const platform::OutputFolder& folder, const std::filesystem::path& name);

    const std::filesystem::path& output_path() const { return output_path_; }
    platform::NewFile& file() { return file_; }

    // Moves the written temporary over the output name (replacing a file there); the error is
    // the OS error text.
    Status commit();

private:
    PendingOutput(std::filesystem::path output_path, platform::NewFile file)
        : output_path_(std::move(output_path)), file_(std::move(file)) {}
    std::filesystem::path output_path_;
    platform::NewFile file_;
};

// Keeps the written copy under the output name if it is strictly smaller than `source_size`
// ("圧縮完了: {name}  {before} → {after}"), otherwise removes it ("既に十分小さいため…").
// A copy whose size cannot be read is a failure, never a success.
ToolOutcome finish_compression(PendingOutput& written, std::uint64_t source_size);

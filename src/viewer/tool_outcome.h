#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "core/result.h"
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

// A file being written. Tools write to temporary_path(), a fresh name in the output's own
// folder, and commit() moves it over the output name only once it is complete (compression:
// only when it is smaller than the source), so an existing file of that name is never lost
// to a failed run or one that keeps nothing. Whatever is still at the temporary path is
// removed with this object.
class PendingOutput {
public:
    explicit PendingOutput(std::filesystem::path output_path);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::filesystem::path& output_path() const { return output_path_; }
    const std::filesystem::path& temporary_path() const { return temporary_path_; }

    // Moves the written temporary over the output name (replacing a file there); the error is
    // the OS error text.
    Status commit();

private:
    std::filesystem::path output_path_;
    std::filesystem::path temporary_path_;
};

// Keeps the written copy under the output name if it is strictly smaller than `source_size`
// ("圧縮完了: {name}  {before} → {after}"), otherwise removes it ("既に十分小さいため…").
// A copy whose size cannot be read is a failure, never a success.
ToolOutcome finish_compression(PendingOutput& written, std::uint64_t source_size);

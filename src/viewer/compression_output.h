#pragma once
// Where a compression tool writes, and what it keeps.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "viewer/pending_output.h"
#include "viewer/tool_outcome.h"

// The sibling "{stem}_compressed.{extension}" of `source`; the stem is "output" when the
// source has no file name or its stem is not valid Unicode, the folder "." when it has none.
std::filesystem::path compressed_output_path(const std::filesystem::path& source, std::string_view extension);

// Keeps the written copy under the output name if it is strictly smaller than `source_size`
// ("圧縮完了: {name}  {before} → {after}"), otherwise removes it ("既に十分小さいため…").
// A copy whose size cannot be read is a failure, never a success.
ToolOutcome finish_compression(PendingOutput& written, std::uint64_t source_size);

// The outcome for a copy of `new_size` bytes that is not smaller than its source ("既に十分小さいため…").
ToolOutcome not_smaller_outcome(std::uint64_t source_size, std::uint64_t new_size);

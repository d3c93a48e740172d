#pragma once

#include <filesystem>

#include "core/result.h"
#include "platform/new_file.h"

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

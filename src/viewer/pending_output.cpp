/*
 * Creates a new file in the output's folder for a tool to fill, and gives it the output's name
 * only on commit.
 */
#include "viewer/pending_output.h"

#include "platform/file_name.h"

namespace fs = std::filesystem;

Result<PendingOutput> PendingOutput::create(fs::path output_path) {
    auto folder = platform::open_output_folder(platform::folder_of(output_path), platform::FolderLink::Follow, false);
    if (!folder) return Result<PendingOutput>::failure(folder.error());
    return create_in(folder.value(), output_path.filename());
}

Result<PendingOutput> PendingOutput::create_in(const platform::OutputFolder& folder, const fs::path& name) {
    auto file = platform::create_new_file(folder);
    if (!file) return Result<PendingOutput>::failure(file.error());
    return PendingOutput(folder.path() / name, std::move(file.value()));
}

// The bare file name is enough, because the temporary was created in the output's own folder.
Status PendingOutput::commit() { return file_.replace(output_path_.filename()); }

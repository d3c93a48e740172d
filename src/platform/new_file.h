#pragma once
// Files the tools write. Anyone who can write to the output's folder could plant a link at a
// name the viewer is about to write, or swap the folder for a link, and so have the viewer
// overwrite a file it was never asked to touch. So a new file is created only where nothing
// of its name exists, never through a link, under a name nobody can guess, inside a folder
// held open from the start; only the final rename puts it under the name the user expects.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"

namespace platform {

// Whether the folder's own name may be a symbolic link (the folders above it may always be).
enum class FolderLink { Follow, Refuse };

class NewFile;
class OutputFolder;
Result<NewFile> create_new_file(const OutputFolder& folder);

// A folder held open: files are created in, and moved within, the folder that was opened,
// even if its path is renamed or replaced by a link meanwhile. Move-only.
class OutputFolder {
public:
    OutputFolder() = default;
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    friend Result<OutputFolder> open_output_folder(const std::filesystem::path& path, FolderLink link, bool create);
    friend Result<NewFile> create_new_file(const OutputFolder& folder);
    friend Status remove_file_in(const OutputFolder& folder, const std::filesystem::path& name);
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;  // a descriptor (POSIX) or a HANDLE (Windows)
};

// Opens the folder at `path`, first making it when `create` is set and it is missing (the
// folder it sits in must exist). A link refused by `link`, or something other than a folder,
// fails with the OS error text, as every other failure does.
Result<OutputFolder> open_output_folder(const std::filesystem::path& path, FolderLink link, bool create);

// Removes the file `name` (a plain name, no folder part) from `folder`, as the folder was
// opened; the error is the OS error text.
Status remove_file_in(const OutputFolder& folder, const std::filesystem::path& name);

// The name of a new file: short and of fixed length, so it fits wherever any file name does.
inline std::string temporary_file_name(std::uint64_t random) {
    constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".brisklet-";
    for (int i = 0; i < 10; ++i, random /= 36) name += DIGITS[random % 36];
    return name + ".tmp";
}

// A file being written under a fresh temporary_file_name in an OutputFolder: created only
// where no file or link of that name exists, kept from programs the viewer starts, and
// removed with this object unless moved to its final name. Move-only.
class NewFile {
public:
    NewFile() = default;
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // Writes all of `bytes`; a failure (a full disk, a size limit) is the OS error text.
    Status write(const void* bytes, std::size_t size);

    // The size written so far, as the file system reports it.
    Result<std::uint64_t> size() const;

    // Closes the file and moves it over `name` in the same folder, replacing a file there.
    Status replace(const std::filesystem::path& name);

    // Where the file is now (the folder's path and the temporary name).
    std::filesystem::path path() const { return folder_path_ / name_; }

private:
    friend Result<NewFile> create_new_file(const OutputFolder& folder);
    void discard();
    std::filesystem::path folder_path_;
    std::filesystem::path name_;
    std::intptr_t folder_ = -1;  // POSIX: its own descriptor of the folder
    std::intptr_t file_ = -1;
};

// Creates a NewFile in `folder`, trying fresh names while one is taken.
Result<NewFile> create_new_file(const OutputFolder& folder);

}  // namespace platform

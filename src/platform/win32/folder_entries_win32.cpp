/*
 * Lists one folder without descending, handing each entry to a callback as the system delivers it.
 * A failure partway is returned after earlier entries have already been visited, so the caller may
 * hold a partial list.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <string>

#include "platform/folder_entries.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct FindCloser {
    void operator()(HANDLE find) const { FindClose(find); }
};

// The link test comes first because a link to a folder carries both attribute bits and would
// otherwise count as a plain folder.
EntryType type_of(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryType::Unknown;  // a link, maybe to a folder
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::Other;
    return EntryType::File;
}

}  // namespace

Status visit_folder(const std::filesystem::path& folder, const std::function<void(const FolderEntry&)>& visit) {
    WIN32_FIND_DATAW found{};
    // The basic information only (no short names), fetched in large batches.
    HANDLE first = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) return Status::failure(os_error_text(static_cast<int>(GetLastError())));
    const std::unique_ptr<void, FindCloser> listing(first);
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..") continue;
        const std::string text = path_display_text(std::filesystem::path(name));
        // `name` points into `found`, which the next FindNextFileW overwrites, and `text` ends
        // with this pass.
        visit(FolderEntry{name, text, type_of(found.dwFileAttributes)});
    } while (FindNextFileW(first, &found));
    // FindNextFileW returns false both at the end and on failure; only the error code tells them
    // apart.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) return Status::failure(os_error_text(static_cast<int>(error)));
    return success();
}

}  // namespace platform

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/utf8.h"
#include "platform/folder_entries.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

EntryType type_of(unsigned char type) {
    switch (type) {
        case DT_REG: return EntryType::File;
        case DT_LNK:
        case DT_UNKNOWN: return EntryType::Unknown;
        default: return EntryType::Other;
    }
}

}  // namespace

Status visit_folder(const std::filesystem::path& folder, const std::function<void(const FolderEntry&)>& visit) {
    const std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
    if (!listing) return Status::failure(os_error_text(errno));
    std::string sanitized;
    for (;;) {
        errno = 0;  // readdir tells the end from a failure only by errno
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Names are bytes; nearly all are UTF-8 already, and then they are their own text.
        std::string_view text = name;
        if (!utf8::is_valid(name)) text = sanitized = utf8::sanitize(name);
        const int saved = errno;  // what the visit does must not look like a failed readdir
        visit(FolderEntry{name, text, type_of(entry->d_type)});
        errno = saved;
    }
    if (errno != 0) return Status::failure(os_error_text(errno));
    return success();
}

}  // namespace platform

#include "document/load_document.h"

#include <new>

#include "core/texts.h"
#include "detect/file_kind.h"
#include "document/document_kinds.h"
#include "platform/platform.h"

Document load_document(const std::filesystem::path& path, TextureStore& textures) {
    // The one place running out of memory is caught while loading: a file too large for this
    // machine becomes the Error document instead of ending the program.
    try {
        const auto file_kind = detect_file_kind(path);
        const DocumentKind* kind = file_kind ? kind_for(*file_kind) : nullptr;
        if (kind == nullptr) return error_document(UNSUPPORTED_FILE_KIND + platform::path_display_text(path));
        return kind->load(path, textures);
    } catch (const std::bad_alloc&) {
        return error_document(platform::out_of_memory_text());
    }
}

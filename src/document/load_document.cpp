#include "document/load_document.h"

#include <cmath>
#include <new>

#include "core/texts.h"
#include "detect/file_kind.h"
#include "document/document_kinds.h"
#include "platform/platform.h"

Document read_document(const std::filesystem::path& path, const WorkPass& pass) {
    // The one place running out of memory is caught while loading: a file too large for this
    // machine becomes the Error document instead of ending the program.
    try {
        const auto file_kind = detect_file_kind(path);
        const DocumentKind* kind = file_kind ? kind_for(*file_kind) : nullptr;
        if (kind == nullptr) return error_document(UNSUPPORTED_FILE_KIND + platform::path_display_text(path));
        Document document = kind->load(path, pass);
        pass.reach(1, 1);  // whatever the loader reported on the way
        return document;
    } catch (const std::bad_alloc&) {
        return error_document(platform::out_of_memory_text());
    }
}

void attach_document(Document& document, TextureStore& textures) {
    const auto attach = kind_of(document).attach;
    if (attach == nullptr) return;
    try {
        attach(document, textures);
    } catch (const std::bad_alloc&) {
        document = error_document(platform::out_of_memory_text());
    }
}

bool grow_document(Document& document, TextureStore& textures, double seconds) {
    const auto step = kind_of(document).growth.step;
    if (step == nullptr) return false;
    try {
        return step(document, textures, seconds);
    } catch (const std::bad_alloc&) {
        document = error_document(platform::out_of_memory_text());
        return false;
    }
}

Document load_document(const std::filesystem::path& path, TextureStore& textures) {
    Document document = read_document(path);
    attach_document(document, textures);
    while (grow_document(document, textures, HUGE_VAL)) {
    }
    return document;
}

DocumentLoad::DocumentLoad(std::filesystem::path path, const DocumentReader& read, ReadCheck check)
    : path_(std::move(path)), task_([read, check = std::move(check), path = path_](WorkSignal& signal) {
          VersionedDocument read_file = read_one_version(path, read, check, WorkPass(signal));
          // A stopped load's document is never shown: its memory goes here and now, on its own
          // thread, not whenever a frame next comes to let go of the load.
          if (signal.cancelled()) read_file.document = error_document(std::string());
          return read_file;
      }) {}

std::optional<Document> DocumentLoad::take(double seconds) {
    if (!task_.wait(seconds)) return std::nullopt;
    std::optional<VersionedDocument> read_file = task_.take();
    if (!read_file) return std::nullopt;
    version_ = read_file->version;
    return std::move(read_file->document);
}

WorkProgress DocumentLoad::progress() const {
    return WorkProgress{LOADING_PROGRESS, task_.signal().done(), WORK_UNITS, WorkUnit::Fraction};
}

#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/work_signal.h"
#include "document/document.h"
#include "document/read_version.h"
#include "toolkit/texture_store.h"
#include "viewer/background_task.h"
#include "viewer/tool_work.h"

// Detects the kind and reads the file completely into its document, touching no ImGui, GL or
// texture store: safe on a worker thread. Never fails outward: every problem becomes the Error
// document. `pass` follows the read; a cancelled read returns early with a document to drop.
Document read_document(const std::filesystem::path& path, const WorkPass& pass = {});

// On the GUI thread, before a document from read_document is first shown: uploads what its
// view draws from (the Image document's picture).
void attach_document(Document& document, TextureStore& textures);

// On the GUI thread, for a document that goes on loading after it is first shown: takes in
// what its read finished, for about `seconds` (the kinds table's DocumentGrowth::step); false
// once it is whole, and for every kind that does not grow. Running out of memory turns the
// document into the Error document.
bool grow_document(Document& document, TextureStore& textures, double seconds);

// All of it at once, whole, for callers that wait (tests, the bench).
Document load_document(const std::filesystem::path& path, TextureStore& textures);

// A file read on a worker thread of its own, so that the window keeps drawing however long
// the read takes. The thread owns a copy of the path; the document crosses to the GUI thread
// once, finished, and is of one version of the file (read_one_version, checked by `check`).
// Destroying the load asks the read to stop and waits for its thread; callers that must not
// wait cancel() it and keep it until finished().
class DocumentLoad {
public:
    explicit DocumentLoad(std::filesystem::path path, const DocumentReader& read = read_document,
                          ReadCheck check = ReadCheck{});

    // Waits at most `seconds` for the read; once it has ended, hands its document over (not yet
    // attached), once.
    std::optional<Document> take(double seconds);
    // The version of the file the document handed over was read from.
    const ReadVersion& version() const { return version_; }

    // "読み込み中… {percent}%".
    WorkProgress progress() const;

    void cancel() { task_.cancel(); }
    // The thread has nothing left to do.
    bool finished() { return task_.finished(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    BackgroundTask<VersionedDocument> task_;
    ReadVersion version_;
};

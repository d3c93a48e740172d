#pragma once
// A file read while another program rewrites it can come out half old and half new. A load
// therefore looks at the file's stamp (platform/file_stamp.h) just before and just after the
// read, on the load's own thread, and hands over only a document of one version of the file:
// if the stamps differ it reads again, and if the file never holds still it reports so rather
// than show a mix. Stamps take no open handle, so a writer is never in the way of them.
//
// What the stamps cannot see: a write that leaves size and times as they were. Times are
// kept in ticks of the file system's clock (a few milliseconds on Linux, two seconds on FAT),
// so a file written again within the tick of the write before it keeps its stamp. That can
// only happen to a file that changed just before the read; such a read is handed over but
// marked unsettled, for the watcher to read again once the file has been quiet a while.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/work_signal.h"
#include "document/document.h"
#include "platform/file_stamp.h"

// The version of the file a document was read from.
struct ReadVersion {
    std::optional<platform::FileStamp> stamp;  // as read; none: there was no file to look at
    // False when the file changed so shortly before the read that a write in the same tick of
    // its clock could have gone unseen: read it again once it is quiet.
    bool settled = true;
};

struct VersionedDocument {
    Document document;
    ReadVersion version;
};

// How hard a load tries for one version of the file.
struct ReadCheck {
    int attempts = 3;                 // reads before the load gives up on a file that keeps changing
    double retry_pause_seconds = 0.05;  // before the second read, twice that before the third, ...
    // A file changed less than this before its read is handed over unsettled. Below the
    // watcher's quiet time, so a reload it starts comes out settled.
    double settle_seconds = 0.2;
    // The wall clock that file times are on, in nanoseconds since 1970; tests put in their own.
    std::function<std::int64_t()> now_ns;
};

// How a file becomes a document on a load's thread: read_document, or a stand-in in tests.
using DocumentReader = std::function<Document(const std::filesystem::path& path, const WorkPass& pass)>;

// Reads `path` with `read` until one read starts and ends with the same stamp (at most
// check.attempts times). A file that changed during every read becomes the Error document
// FILE_CHANGED_WHILE_READ, unsettled. A cancelled read returns at once.
VersionedDocument read_one_version(const std::filesystem::path& path, const DocumentReader& read, const ReadCheck& check,
                                   const WorkPass& pass);

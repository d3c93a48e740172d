#pragma once
// The open file on disk, looked at between frames so that a file changed by another program
// is shown anew. One stat at a time (platform/file_stamp.h): no handle is held, so the watch
// never stands in the way of the program that writes, renames or deletes the file. A change
// is taken in once the file has held still for WATCH_QUIET_SECONDS, so a file written in
// several parts is read once, whole.

#include <optional>

#include "document/read_version.h"
#include "platform/file_stamp.h"

// How often the file is looked at while nothing happens: a few times a second, each one stat.
inline constexpr double WATCH_SECONDS = 0.25;
// How long a changed file must keep its new stamp before it is read.
inline constexpr double WATCH_QUIET_SECONDS = 0.3;

// Why a load of the open file runs again.
enum class ReloadReason {
    Asked,    // F5
    Changed,  // the file on disk is another than the one shown
    // The shown document was read from a file that had changed just before (see ReadVersion):
    // it is read once more now that the file is quiet, to be sure of it.
    Confirm,
};

struct FileWatch {
    bool watching = false;  // a document read from the open file is shown
    ReadVersion shown;      // what that document was read from
    // A stamp unlike the shown one, and since when (frame clock) the file has had it.
    std::optional<std::optional<platform::FileStamp>> seen;
    double seen_at = 0.0;
    double next_check = 0.0;  // frame clock
    std::optional<ReloadReason> due;  // a reload to start as soon as no other work is in its way
};

// Takes in one look at the file (`stamp`, none: nothing there) at `now`; true when that makes
// a reload due.
bool observe_file(FileWatch& watch, const std::optional<platform::FileStamp>& stamp, double now);

// A new document of the open file is shown, read from `version`, at `now`. `confirmed`: it was
// read again to be sure of the version shown before; if it found that same stamp, the file is
// settled now, whatever the clock said (a file system whose clock runs ahead would otherwise
// never settle).
void watch_shown(FileWatch& watch, ReadVersion version, double now, bool confirmed);

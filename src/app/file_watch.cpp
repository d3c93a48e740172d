#include "app/file_watch.h"

bool observe_file(FileWatch& watch, const std::optional<platform::FileStamp>& stamp, double now) {
    if (!watch.watching || watch.due) return false;
    if (watch.shown.settled && stamp == watch.shown.stamp) {
        watch.seen.reset();
        watch.next_check = now + WATCH_SECONDS;
        return false;
    }
    if (!watch.seen || *watch.seen != stamp) {
        watch.seen = stamp;
        watch.seen_at = now;
        // The next look is when the file could first count as quiet.
        watch.next_check = watch.seen_at + WATCH_QUIET_SECONDS;
        return false;
    }
    // Compared with the very time poll was asked to come back at, so that it is quiet then.
    if (const double quiet_at = watch.seen_at + WATCH_QUIET_SECONDS; now < quiet_at) {
        watch.next_check = quiet_at;
        return false;
    }
    watch.due = stamp == watch.shown.stamp ? ReloadReason::Confirm : ReloadReason::Changed;
    watch.seen.reset();
    return true;
}

void watch_shown(FileWatch& watch, ReadVersion version, double now, bool confirmed) {
    if (confirmed && version.stamp == watch.shown.stamp) version.settled = true;
    watch.watching = true;
    watch.shown = std::move(version);
    watch.seen.reset();
    watch.next_check = now + WATCH_SECONDS;
}

/*
 * Reads a file between two looks at its stamp and hands the document over only when both agree.
 * Otherwise it pauses, longer each time, and reads again until the attempts run out and an error
 * document is returned. Cancelling cuts a pause short and ends the loop once the reader returns.
 */
#include "document/read_version.h"

#include <chrono>
#include <thread>

#include "core/texts.h"

namespace {

std::int64_t wall_clock_ns() {
    // system_clock counts from 1970 (C++20), as file times are turned into by file_stamp.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Sleeps `seconds` in short slices, ending early once the load is cancelled.
void pause(double seconds, const WorkPass& pass) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pass.cancelled() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

VersionedDocument read_one_version(const std::filesystem::path& path, const DocumentReader& read, const ReadCheck& check,
                                   const WorkPass& pass) {
    const auto now_ns = check.now_ns ? check.now_ns : wall_clock_ns;
    const auto settle_ns = static_cast<std::int64_t>(check.settle_seconds * 1e9);
    std::optional<platform::FileStamp> after;
    for (int attempt = 1; attempt <= check.attempts; ++attempt) {
        if (attempt > 1) pause(check.retry_pause_seconds * (attempt - 1), pass);
        // Taken before the read, so that a slow read cannot make a recent change look old.
        const std::int64_t started = now_ns();
        const std::optional<platform::FileStamp> before = platform::file_stamp(path);
        Document document = read(path, pass);
        if (pass.cancelled()) return VersionedDocument{std::move(document), ReadVersion{}};
        after = platform::file_stamp(path);
        // Two empty stamps are equal too: a missing file gives the reader's own document without a
        // retry.
        if (before == after) {
            // With 0.2 s to settle, a change 0.15 s before the start is unsettled, one 0.3 s
            // before is settled.
            const bool settled = !after || after->changed_ns < started - settle_ns;
            return VersionedDocument{std::move(document), ReadVersion{after, settled}};
        }
    }
    return VersionedDocument{error_document(FILE_CHANGED_WHILE_READ), ReadVersion{after, false}};
}

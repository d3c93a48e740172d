/*
 * Starts another program on a file: the configured tool if its extension has one, otherwise the
 * desktop shell. Both routes receive the same guarded argument, and a failure on either becomes a
 * notice on the frame.
 */
#include "app/external_launch.h"

#include "app/editor_ini.h"
#include "core/texts.h"
#include "platform/file_extension.h"
#include "platform/platform.h"
#include "platform/process.h"

std::filesystem::path external_argument(const std::filesystem::path& path) {
    // has_root_name catches Windows paths such as "C:a.txt", which are relative yet would change
    // meaning behind "./".
    if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return path;
    const std::filesystem::path first = *path.begin();
    // Compares the whole first component, so "../a" stays as it is while ".hidden" becomes
    // "./.hidden".
    if (first == "." || first == "..") return path;
    return std::filesystem::path(".") / path;
}

void open_externally_in(const std::filesystem::path& file, Frame& frame, const std::optional<std::filesystem::path>& config_folder) {
    const std::filesystem::path argument = external_argument(file);

    if (const std::optional<std::string> extension = file_extension(file); extension && config_folder) {
        const std::vector<ToolEntry> entries = read_tool_entries_in(*config_folder);
        // `tool` points into `entries`, which must therefore outlive its use here.
        if (const ToolEntry* tool = find_tool_entry(entries, *extension)) {
            // A failed tool is reported as such; the shell is not tried in its place.
            const Status started = platform::start_detached_process(platform::path_from_utf8(tool->program), argument);
            if (!started)
                frame.request_notice(EXTERNAL_TOOL_FAILED + tool->program + EXTERNAL_TOOL_FAILED_END + started.error(), false);
            return;
        }
    }

    const Status started = platform::open_with_desktop_shell(argument);
    if (!started) frame.request_notice(DESKTOP_OPEN_FAILED + started.error(), false);
}

void open_externally(const std::filesystem::path& file, Frame& frame) { open_externally_in(file, frame, editor_ini_folder()); }

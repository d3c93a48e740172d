#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace bench {

// Opens PATH in the headless runner frame by frame, giving each frame the share of time for
// long work the window would (none to the first, then work_seconds_after the last frame), then
// with TOOL "save" or "save-shift" runs Ctrl+S or Ctrl+Shift+S the same way on the view turned
// by ROTATION, with TOOL "next" presses Space (the folder's next file), or with TOOL "find=WORD"
// (a PDF) searches it for WORD through the find bar. One JSON line per job: frames, the longest
// gap between two frame starts, when
// its progress first showed, and how it ended. No GL: the gaps are the work and the layout.
int run_job(const std::filesystem::path& path, std::string_view tool, std::uint16_t rotation);

}  // namespace bench

#pragma once
// The app's long work: at most one job at a time, a load or a file tool, stepped by the frame
// update for the frame's share of time (Frame::work_seconds) so that the window keeps drawing.

#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "app/file_watch.h"
#include "document/document_kinds.h"
#include "document/load_document.h"
#include "toolkit/frame.h"
#include "viewer/tool_work.h"

struct App;

// A job shows its progress once it has run this long: quicker work never flashes a notice.
inline constexpr double PROGRESS_DELAY_SECONDS = 0.1;

struct LoadJob {
    std::unique_ptr<DocumentLoad> load;
    std::optional<ReloadReason> reload;  // none: a file being opened
};

// The open document goes on loading (DocumentGrowth); a tool asked for meanwhile waits for it
// to be whole, since the tools always work on the whole file.
struct GrowJob {
    const DocumentTool* tool_after = nullptr;
};

struct ToolJob {
    std::unique_ptr<ToolWork> work;
    const char* failure_prefix = "";
    const char* cancelled_notice = "";
};

struct Job {
    std::variant<LoadJob, GrowJob, ToolJob> work;
    double started = 0.0;  // frame clock when it began
};

// Starts loading `path` on a thread of its own: the title changes at once, the shown document
// stays until the new one is ready. A load still running is dropped for this one; a tool
// still running is cancelled first (its notice says so). `started`: a load of `path` already
// under way, taken over.
void start_load(App& app, Frame& frame, const std::filesystem::path& path,
                std::unique_ptr<DocumentLoad> started = nullptr);

// Lets go of a load without waiting for its thread (it is told to stop and kept until it has).
void drop_load(App& app, std::unique_ptr<DocumentLoad> load);

// Loads the open file again for `reason`, the same way; the view is kept where the user was
// (the kinds table's keep_view). A reload that fails keeps the document shown and says why.
void start_reload(App& app, Frame& frame, ReloadReason reason);

// Starts `tool` on the open document unless another job runs (then the keys do nothing); while
// the document is still growing, once it is whole.
void start_tool(App& app, Frame& frame, const DocumentTool& tool);

// The same for a work made elsewhere (tests start their own).
void start_tool_work(App& app, Frame& frame, std::unique_ptr<ToolWork> work, const char* failure_prefix,
                     const char* cancelled_notice);

bool tool_running(const App& app);

// Stops the running tool: nothing it wrote is left; a notice says it was cancelled.
void cancel_tool(App& app, Frame& frame);

// Runs the job for this frame's share of time and hands over what it finished (the loaded
// document and its load notice, what a growing document read on, the tool's outcome); while it
// runs, asks for the next frame at once. Also lets go of replaced loads whose threads have
// ended.
void step_job(App& app, Frame& frame);

// The progress text to show now, or empty: none runs, or it has not run PROGRESS_DELAY_SECONDS.
std::string job_progress_text(const App& app, const Frame& frame);

#include "app/jobs.h"

#include <algorithm>
#include <utility>

#include "app/app.h"
#include "core/texts.h"

namespace {

// A document shown only in part says so: the user must not take it for the whole file.
void request_load_notice(const Document& document, Frame& frame) {
    const DocumentKind& kind = kind_of(document);
    if (kind.load_notice == nullptr) return;
    if (std::string notice = kind.load_notice(document); !notice.empty()) frame.request_notice(std::move(notice), false);
}

void hand_over(App& app, Frame& frame, Document document) {
    // The old document goes first, so its pixels and textures are gone before the new ones
    // are uploaded.
    app.document.reset();
    attach_document(document, frame.textures);
    app.document = std::move(document);
    ++app.find_bar.generation;  // the query is searched for again in the new document
    request_load_notice(*app.document, frame);
}

// A document still loading is told to stop reading on: another file is being opened.
void stop_growth(App& app) {
    if (!app.job || !std::holds_alternative<GrowJob>(app.job->work) || !app.document) return;
    if (const auto stop = kind_of(*app.document).growth.stop) stop(*app.document);
    app.job.reset();
}

// A reload that read no document where one is shown: the file is gone or cannot be read as it
// is now (cut short mid-write, say). The last good document stays, the user is told why, and
// the watch waits for the file's next change.
bool keep_last_good(App& app, Frame& frame, const Document& document, const ReadVersion& version) {
    const auto* failed = std::get_if<ErrorDoc>(&document);
    if (failed == nullptr || !app.document || std::holds_alternative<ErrorDoc>(*app.document)) return false;
    frame.request_notice(version.stamp ? RELOAD_FAILED + failed->message : std::string(RELOAD_FILE_GONE), false);
    watch_shown(app.watch, ReadVersion{version.stamp, true}, frame.now(), false);
    return true;
}

// Each step ends its job itself (app.job), and may start the next: `job` is gone after that.

void step_growth(App& app, Frame& frame, GrowJob& job, double seconds);

// A document that goes on loading becomes the next job.
void step_load(App& app, Frame& frame, LoadJob& job) {
    const double began = frame.now();
    std::optional<Document> document = job.load->take(frame.work_seconds);
    if (!document) return;
    const ReadVersion version = job.load->version();
    const std::optional<ReloadReason> reload = job.reload;
    app.job.reset();
    if (reload && keep_last_good(app, frame, *document, version)) return;
    if (reload && app.document && app.document->index() == document->index()) {
        if (const auto keep = kind_of(*document).keep_view) keep(*app.document, *document);
    }
    // Told only when the user asked or the file is another: a second look at a file that had
    // just been written, finding it the same, shows nothing new.
    const bool tell = reload == ReloadReason::Asked || (reload && version.stamp != app.watch.shown.stamp);
    hand_over(app, frame, std::move(*document));
    watch_shown(app.watch, version, frame.now(), reload == ReloadReason::Confirm);
    if (tell) frame.request_notice(RELOADED, true);
    if (kind_of(*app.document).growth.step == nullptr) return;
    // Growing starts in this frame with what is left of its time: a short file is whole in
    // the frame that first shows it.
    app.job = Job{GrowJob{}, frame.now()};
    step_growth(app, frame, std::get<GrowJob>(app.job->work), std::max(0.0, frame.work_seconds - (frame.now() - began)));
}

// Once the document is whole, the tool asked for meanwhile starts.
void step_growth(App& app, Frame& frame, GrowJob& job, double seconds) {
    if (app.document && grow_document(*app.document, frame.textures, seconds)) return;
    const DocumentTool* tool = job.tool_after;
    app.job.reset();
    // A document that could not be read whole has become the Error document, whose kind has
    // no such tool.
    if (!app.document) return;
    const DocumentKind& kind = kind_of(*app.document);
    if (tool != nullptr && (tool == &kind.save || tool == &kind.save_shift)) start_tool(app, frame, *tool);
}

void step_tool(App& app, Frame& frame, ToolJob& job) {
    std::optional<ToolOutcome> outcome = step_tool_work(*job.work, frame.work_seconds);
    if (!outcome) return;
    frame.request_notice(outcome->ok ? std::move(outcome->message) : job.failure_prefix + outcome->message, outcome->ok);
    app.job.reset();
}

// `path` from the start, on its own thread (or `started`, already reading it), in place of
// whatever job runs.
void begin_load(App& app, Frame& frame, const std::filesystem::path& path, std::optional<ReloadReason> reload,
                std::unique_ptr<DocumentLoad> started = nullptr) {
    if (tool_running(app)) cancel_tool(app, frame);
    stop_growth(app);
    if (app.job) drop_load(app, std::move(std::get<LoadJob>(app.job->work).load));
    app.watch.due.reset();
    if (!started) started = std::make_unique<DocumentLoad>(path, app.read_file, app.read_check);
    app.job = Job{LoadJob{std::move(started), reload}, frame.now()};
}

}  // namespace

void start_load(App& app, Frame& frame, const std::filesystem::path& path, std::unique_ptr<DocumentLoad> started) {
    set_title_from_path(frame, path);
    app.file_path = path;
    app.watch = FileWatch{};  // another file: nothing of the last one's watch holds
    begin_load(app, frame, path, std::nullopt, std::move(started));
}

void drop_load(App& app, std::unique_ptr<DocumentLoad> load) {
    // Its thread may still be busy: it is asked to stop and kept until it has, never waited for.
    load->cancel();
    app.stopping_loads.push_back(std::move(load));
}

void start_reload(App& app, Frame& frame, ReloadReason reason) {
    if (!app.file_path) return;
    begin_load(app, frame, *app.file_path, reason);
}

void start_tool(App& app, Frame& frame, const DocumentTool& tool) {
    if (tool.start == nullptr || !app.document) return;
    if (app.job && std::holds_alternative<GrowJob>(app.job->work)) {
        std::get<GrowJob>(app.job->work).tool_after = &tool;
        return;
    }
    if (app.job) return;
    start_tool_work(app, frame, tool.start(*app.document), tool.failure_prefix, tool.cancelled_notice);
}

void start_tool_work(App& app, Frame& frame, std::unique_ptr<ToolWork> work, const char* failure_prefix,
                     const char* cancelled_notice) {
    if (app.job || !work) return;
    app.job = Job{ToolJob{std::move(work), failure_prefix, cancelled_notice}, frame.now()};
}

bool tool_running(const App& app) { return app.job && std::holds_alternative<ToolJob>(app.job->work); }

void cancel_tool(App& app, Frame& frame) {
    if (!tool_running(app)) return;
    ToolJob& tool = std::get<ToolJob>(app.job->work);
    tool.work->cancel();
    frame.request_notice(tool.cancelled_notice, true);
    app.job.reset();
}

void step_job(App& app, Frame& frame) {
    std::erase_if(app.stopping_loads, [](const std::unique_ptr<DocumentLoad>& load) { return load->finished(); });
    if (!app.job) return;
    const double began = frame.now();
    std::visit(
        [&](auto& job) {
            using Kind = std::decay_t<decltype(job)>;
            if constexpr (std::is_same_v<Kind, LoadJob>)
                step_load(app, frame, job);
            else if constexpr (std::is_same_v<Kind, GrowJob>)
                step_growth(app, frame, job, frame.work_seconds);
            else
                step_tool(app, frame, job);
        },
        app.job->work);
    frame.work_spent = frame.now() - began;
    if (app.job) frame.request_redraw_after(0.0);
}

std::string job_progress_text(const App& app, const Frame& frame) {
    if (!app.job || frame.now() - app.job->started < PROGRESS_DELAY_SECONDS) return std::string();
    const std::optional<WorkProgress> progress = std::visit(
        [&app](const auto& job) -> std::optional<WorkProgress> {
            using Kind = std::decay_t<decltype(job)>;
            if constexpr (std::is_same_v<Kind, LoadJob>) {
                return job.load->progress();
            } else if constexpr (std::is_same_v<Kind, GrowJob>) {
                const auto growth_progress = kind_of(*app.document).growth.progress;
                if (growth_progress == nullptr) return std::nullopt;
                return growth_progress(*app.document);
            } else {
                return job.work->progress();
            }
        },
        app.job->work);
    return progress ? progress_text(*progress) : std::string();
}

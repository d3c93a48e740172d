#include "app/jobs.h"

#include <algorithm>
#include <utility>

#include "app/app.h"

namespace {

// A document shown only in part says so: the user must not take it for the whole file.
void request_load_notice(const Document& document, Frame& frame) {
    const DocumentKind& kind = kind_of(document);
    if (kind.load_notice == nullptr) return;
    if (std::string notice = kind.load_notice(document); !notice.empty()) frame.request_notice(std::move(notice), false);
}

// Its thread may still be busy: it is asked to stop and kept until it has, never waited for.
void drop_load(App& app, LoadJob& load) {
    load.load->cancel();
    // Leaves a null pointer in the job, so the caller must replace app.job before step_job runs
    // again.
    app.stopping_loads.push_back(std::move(load.load));
}

void hand_over(App& app, Frame& frame, Document document) {
    // The old document goes first, so its pixels and textures are gone before the new ones
    // are uploaded.
    app.document.reset();
    attach_document(document, frame.textures);
    app.document = std::move(document);
    // Reads the stored document, since the parameter has been moved from.
    request_load_notice(*app.document, frame);
}

// A document still loading is told to stop reading on: another file is being opened.
void stop_growth(App& app) {
    if (!app.job || !std::holds_alternative<GrowJob>(app.job->work) || !app.document) return;
    if (const auto stop = kind_of(*app.document).growth.stop) stop(*app.document);
    app.job.reset();
}

// Each step ends its job itself (app.job), and may start the next: `job` is gone after that.

// A document that goes on loading becomes the next job; one that is whole already (its first
// step finds nothing to take in) does not.
void step_load(App& app, Frame& frame, LoadJob& job) {
    std::optional<Document> document = job.load->take(frame.work_seconds);
    if (!document) return;
    app.job.reset();
    hand_over(app, frame, std::move(*document));
    if (grow_document(*app.document, frame.textures, 0.0)) app.job = Job{GrowJob{}, frame.now()};
}

// Once the document is whole, the tool asked for meanwhile starts.
void step_growth(App& app, Frame& frame, GrowJob& job) {
    if (app.document && grow_document(*app.document, frame.textures, frame.work_seconds)) return;
    const DocumentTool* tool = job.tool_after;
    app.job.reset();
    if (tool != nullptr) start_tool(app, frame, *tool);
}

void step_tool(App& app, Frame& frame, ToolJob& job) {
    std::optional<ToolOutcome> outcome = step_tool_work(*job.work, frame.work_seconds);
    if (!outcome) return;
    frame.request_notice(outcome->ok ? std::move(outcome->message) : job.failure_prefix + outcome->message, outcome->ok);
    app.job.reset();
}

}  // namespace

void start_load(App& app, Frame& frame, const std::filesystem::path& path) {
    if (tool_running(app)) cancel_tool(app, frame);
    stop_growth(app);
    if (app.job) drop_load(app, std::get<LoadJob>(app.job->work));
    set_title_from_path(frame, path);
    app.file_path = path;
    app.job = Job{LoadJob{std::make_unique<DocumentLoad>(path, app.read_file)}, frame.now()};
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
    // Work that is refused here is destroyed on return, because this function owns it.
    if (app.job || !work) return;
    app.job = Job{ToolJob{std::move(work), failure_prefix, cancelled_notice}, frame.now()};
}

bool tool_running(const App& app) { return app.job && std::holds_alternative<ToolJob>(app.job->work); }

void cancel_tool(App& app, Frame& frame) {
    if (!tool_running(app)) return;
    ToolJob& tool = std::get<ToolJob>(app.job->work);
    tool.work->cancel();
    // The notice is requested before the reset, which destroys the job that `tool` refers to.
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
                step_growth(app, frame, job);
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

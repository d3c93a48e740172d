#include "app/app.h"

#include <algorithm>
#include <cmath>

#include "app/external_launch.h"
#include "app/folder_steps.h"
#include "app/notice.h"
#include "core/texts.h"
#include "document/document_kinds.h"
#include "document/show_document.h"
#include "platform/file_name.h"
#include "platform/file_stamp.h"
#include "platform/platform.h"
#include "viewer/input.h"

namespace {

// The command line's file, then a dropped one (which replaces it if it is still loading).
void start_loads(App& app, Frame& frame) {
    if (app.pending_open) {
        const std::filesystem::path path = std::move(*app.pending_open);
        app.pending_open.reset();
        start_load(app, frame, path);
    }
    if (frame.input.dropped_files.empty()) return;
    const DroppedFile& first = frame.input.dropped_files.front();
    if (!first.path) return;
    start_load(app, frame, *first.path);
}

bool searchable(const App& app) { return app.document && kind_of(*app.document).find != nullptr; }

// The bar opens over a document that can be searched, and while a file loads (Ctrl+F pressed
// the moment the window shows is for the file on its way; a kind with nothing to search closes
// the bar once it is there).
bool can_find(const App& app) {
    return searchable(app) || (app.job && std::holds_alternative<LoadJob>(app.job->work));
}

// The search of the open document, for this frame's share of time left by the job.
FindStatus run_find(App& app, Frame& frame) {
    if (!searchable(app)) return FindStatus{};
    const double began = frame.now();
    const double seconds = std::max(MIN_WORK_SECONDS_PER_FRAME, frame.work_seconds - frame.work_spent);
    const FindStatus status = kind_of(*app.document).find(*app.document, find_request(app.find_bar), seconds);
    frame.work_spent += frame.now() - began;
    if (status.counting) frame.request_redraw_after(0.0);
    return status;
}

// Space and Backspace: the next or previous file of the folder, opened as a dropped one is.
// The file the guess names starts loading before the folder is listed afresh, and is kept
// only if the listing names it too.
void open_neighbour(App& app, Frame& frame, FolderStep step) {
    if (!app.file_path) return;
    std::optional<std::filesystem::path> guessed;
    if (app.folder_guess && app.folder_guess->current() == *app.file_path) guessed = app.folder_guess->neighbour(step);
    std::unique_ptr<DocumentLoad> early;
    if (guessed) early = std::make_unique<DocumentLoad>(*guessed, app.read_file, app.read_check);

    const Result<std::optional<std::filesystem::path>> found = step_in_folder(*app.file_path, step);
    if (early && !(found && found.value() == guessed)) drop_load(app, std::move(early));
    if (!found) {
        frame.request_notice(FOLDER_READ_FAILED + found.error(), false);
    } else if (!found.value()) {
        frame.request_notice(step == FolderStep::Next ? LAST_FILE : FIRST_FILE, true);
    } else {
        start_load(app, frame, *found.value(), std::move(early));
    }
}

// Once a file is on screen, its neighbours are listed on a thread of their own for the next
// Space or Backspace.
void guess_neighbours(App& app) {
    if (!app.file_path || !app.document || (app.job && std::holds_alternative<LoadJob>(app.job->work))) return;
    if (app.folder_guess && app.folder_guess->current() == *app.file_path) return;
    app.folder_guess = std::make_unique<FolderGuess>(*app.file_path);
}

// A reload asked for (F5) or made due by the watch starts once no load or tool is in its way:
// the document a tool works on is never replaced under it.
void start_due_reload(App& app, Frame& frame) {
    if (!app.watch.due) return;
    if (app.job && !std::holds_alternative<GrowJob>(app.job->work)) return;
    start_reload(app, frame, *app.watch.due);
}

void run_global_keys(App& app, Frame& frame) {
    // Escape stops a running tool instead of closing the window; Q stops it and closes.
    if (const bool quit = key_pressed(frame, Key::Q); quit || key_pressed(frame, Key::Escape)) {
        const bool stopped_tool = tool_running(app);
        cancel_tool(app, frame);
        if (quit || !stopped_tool) frame.commands.close = true;
    }

    if (key_pressed(frame, Key::F11)) {
        app.fullscreen = !app.fullscreen;
        frame.commands.fullscreen = app.fullscreen;
    }

    if (key_pressed(frame, Key::I)) app.show_status_line = !app.show_status_line;

    if (key_pressed(frame, Key::E) && app.file_path) open_externally(*app.file_path, frame);

    if (key_pressed(frame, Key::Space)) open_neighbour(app, frame, FolderStep::Next);
    if (key_pressed(frame, Key::Backspace)) open_neighbour(app, frame, FolderStep::Previous);
    if (key_pressed(frame, Key::F5) && app.file_path) app.watch.due = ReloadReason::Asked;

    if (ctrl_key_pressed(frame, Key::S) && app.document) {
        const DocumentKind& kind = kind_of(*app.document);
        start_tool(app, frame, shift_held_for(frame, Key::S) ? kind.save_shift : kind.save);
    }
}

// Every notice reaches the user here: what the load, the keys, the tools and the views asked
// for during this frame, in the order asked.
void post_requested_notices(App& app, Frame& frame) {
    for (NoticeRequest& request : frame.notices) post_notice(app, frame, std::move(request.text), request.ok);
    frame.notices.clear();
}

void show_central_panel(App& app, Frame& frame) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("central_panel", nullptr, PANEL_FLAGS);
    ImGui::PopStyleVar(2);
    show_document(frame, app.document, app.show_status_line);
    ImGui::End();
}

// The running job's progress, then the notice under it.
void draw_notices(App& app, Frame& frame) {
    float below = 0.0f;
    if (const std::string progress = job_progress_text(app, frame); !progress.empty())
        below = draw_notice(frame, progress, true);
    if (app.notice) {
        const double elapsed = frame.input.time - app.notice_time;
        if (elapsed < NOTICE_SECONDS) {
            draw_notice(frame, *app.notice, app.notice_ok, below);
            frame.request_redraw_after(NOTICE_REDRAW_SECONDS);
        } else {
            app.notice.reset();
        }
    }
}

}  // namespace

void update(App& app, Frame& frame) {
    start_loads(app, frame);
    take_find_keys(frame, app.find_bar, can_find(app));
    run_global_keys(app, frame);
    start_due_reload(app, frame);
    // A closing window is not drawn (see the shell): nothing is worth waiting for.
    if (!frame.commands.close) step_job(app, frame);
    guess_neighbours(app);
    const FindStatus found = run_find(app, frame);
    show_central_panel(app, frame);
    draw_find_bar(frame, app.find_bar, found);
    post_requested_notices(app, frame);
    draw_notices(app, frame);
}

bool poll(App& app, double now) {
    // While a load runs, the load itself tells what version of the file it read.
    if (!app.file_path || now < app.watch.next_check) return false;
    if (app.job && std::holds_alternative<LoadJob>(app.job->work)) return false;
    return observe_file(app.watch, platform::file_stamp(*app.file_path), now);
}

double next_poll_time(const App& app) {
    if (!app.file_path || !app.watch.watching || app.watch.due) return HUGE_VAL;
    return app.watch.next_check;
}

void post_notice(App& app, const Frame& frame, std::string text, bool ok) {
    app.notice = std::move(text);
    app.notice_ok = ok;
    // The clock as the outcome arrives, not as the frame began: a tool that took seconds
    // still leaves its notice up for the full time.
    app.notice_time = frame.now();
}

double work_seconds_after(double other_seconds) {
    return std::clamp(FRAME_GAP_TARGET_SECONDS - other_seconds, MIN_WORK_SECONDS_PER_FRAME, WORK_SECONDS_PER_FRAME);
}

void set_title_from_path(Frame& frame, const std::filesystem::path& path) {
    const std::filesystem::path name = platform::file_name_of(path);
    frame.commands.title = name.empty() ? std::string("Brisklet") : platform::path_display_text(name);
}

App create_app(Frame& frame, std::optional<std::filesystem::path> initial_path, std::unique_ptr<DocumentLoad> reading) {
    App app;
    if (initial_path) {
        set_title_from_path(frame, *initial_path);
        app.file_path = initial_path;
        if (reading)
            app.job = Job{LoadJob{std::move(reading)}, frame.now()};
        else
            app.pending_open = std::move(initial_path);
    }
    return app;
}

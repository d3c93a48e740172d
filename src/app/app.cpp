#include "app/app.h"

#include "app/external_launch.h"
#include "app/fonts.h"
#include "app/notice.h"
#include "document/document_kinds.h"
#include "document/load_document.h"
#include "document/show_document.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/input.h"

namespace {

// A document shown only in part says so: the user must not take it for the whole file.
void request_load_notice(const Document& document, Frame& frame) {
    const DocumentKind& kind = kind_of(document);
    if (kind.load_notice == nullptr) return;
    if (std::string notice = kind.load_notice(document); !notice.empty()) frame.request_notice(std::move(notice), false);
}

void open_file(App& app, Frame& frame, const std::filesystem::path& path) {
    set_title_from_path(frame, path);
    // Drop the old document first so its pixels and textures are gone before the new load.
    app.document.reset();
    app.document = load_document(path, frame.textures);
    app.file_path = path;
    request_load_notice(*app.document, frame);
}

void take_dropped_file(App& app, Frame& frame) {
    if (frame.input.dropped_files.empty()) return;
    const DroppedFile& first = frame.input.dropped_files.front();
    if (!first.path) return;
    open_file(app, frame, *first.path);
}

void run_document_tool(const Document& document, Frame& frame, const DocumentTool& tool) {
    if (tool.run == nullptr) return;
    ToolOutcome outcome = run_tool([&] { return tool.run(document); });
    frame.request_notice(outcome.ok ? std::move(outcome.message) : tool.failure_prefix + outcome.message, outcome.ok);
}

void run_global_keys(App& app, Frame& frame) {
    if (key_pressed(frame, Key::Escape) || key_pressed(frame, Key::Q)) frame.commands.close = true;

    if (key_pressed(frame, Key::F11)) {
        app.fullscreen = !app.fullscreen;
        frame.commands.fullscreen = app.fullscreen;
    }

    if (key_pressed(frame, Key::I)) app.show_status_line = !app.show_status_line;

    if (key_pressed(frame, Key::E) && app.file_path) open_externally(*app.file_path, frame);

    if (key_pressed(frame, Key::S) && frame.input.ctrl && app.document) {
        const DocumentKind& kind = kind_of(*app.document);
        run_document_tool(*app.document, frame, frame.input.shift ? kind.save_shift : kind.save);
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

}  // namespace

void post_notice(App& app, const Frame& frame, std::string text, bool ok) {
    app.notice = std::move(text);
    app.notice_ok = ok;
    // The clock as the outcome arrives, not as the frame began: a tool that took seconds
    // still leaves its notice up for the full time.
    app.notice_time = frame.now();
}

void update(App& app, Frame& frame) {
    take_dropped_file(app, frame);
    run_global_keys(app, frame);
    show_central_panel(app, frame);
    post_requested_notices(app, frame);

    if (app.notice) {
        const double elapsed = frame.input.time - app.notice_time;
        if (elapsed < NOTICE_SECONDS) {
            draw_notice(frame, *app.notice, app.notice_ok);
            frame.request_redraw_after(NOTICE_REDRAW_SECONDS);
        } else {
            app.notice.reset();
        }
    }
}

void set_title_from_path(Frame& frame, const std::filesystem::path& path) {
    const std::filesystem::path name = platform::file_name_of(path);
    frame.commands.title = name.empty() ? std::string("Brisklet") : platform::path_display_text(name);
}

App create_app(Frame& frame, std::optional<std::filesystem::path> initial_path) {
    install_fonts(frame.fonts);
    App app;
    if (initial_path) open_file(app, frame, *initial_path);
    post_requested_notices(app, frame);
    return app;
}

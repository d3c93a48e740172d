#include "app/app.h"

#include <algorithm>

#include "app/external_launch.h"
#include "app/fonts.h"
#include "app/notice.h"
#include "detect/load_document.h"
#include "platform/file_name.h"
#include "platform/platform.h"
#include "viewer/img/image_compression.h"
#include "viewer/input.h"
#include "viewer/pdf/pdf_tools.h"
#include "viewer/show_document.h"

namespace {

// A document shown only in part says so: the user must not take it for the whole file.
void post_load_notice(App& app, const Frame& frame) {
    if (const auto* pdf = std::get_if<PdfDoc>(&*app.document); pdf && !pdf->load_notice.empty())
        post_notice(app, frame, pdf->load_notice, false);
}

void take_dropped_file(App& app, Frame& frame) {
    if (frame.input.dropped_files.empty()) return;
    const DroppedFile& first = frame.input.dropped_files.front();
    if (!first.path) return;
    set_title_from_path(frame, *first.path);
    // Drop the old document first so its pixels and textures are gone before the new load.
    app.document.reset();
    app.document = load_document(*first.path, frame.textures);
    app.file_path = *first.path;
    post_load_notice(app, frame);
}

void post_tool_outcome(App& app, const Frame& frame, ToolOutcome outcome, const char* failure_prefix) {
    if (outcome.ok) {
        post_notice(app, frame, std::move(outcome.message), true);
    } else {
        post_notice(app, frame, failure_prefix + outcome.message, false);
    }
}

void run_global_keys(App& app, Frame& frame) {
    if (key_pressed(frame, Key::Escape) || key_pressed(frame, Key::Q)) frame.commands.close = true;

    if (key_pressed(frame, Key::F11)) {
        app.fullscreen = !app.fullscreen;
        frame.commands.fullscreen = app.fullscreen;
    }

    if (key_pressed(frame, Key::I)) app.show_status_line = !app.show_status_line;

    if (key_pressed(frame, Key::E) && app.file_path) open_externally(app, frame);

    const bool save = key_pressed(frame, Key::S) && frame.input.ctrl;
    if (save && !frame.input.shift && app.document) {
        if (const auto* image = std::get_if<ImageDoc>(&*app.document)) {
            post_tool_outcome(app, frame, run_tool([&] { return compress_image(*image); }), "圧縮失敗: ");
        } else if (const auto* pdf = std::get_if<PdfDoc>(&*app.document)) {
            post_tool_outcome(app, frame, run_tool([&] { return compress_pdf(*pdf); }), "圧縮失敗: ");
        }
    }
    if (save && frame.input.shift && app.document) {
        if (const auto* pdf = std::get_if<PdfDoc>(&*app.document))
            post_tool_outcome(app, frame, run_tool([&] { return split_pdf(*pdf); }), "分割保存失敗: ");
    }
}

// Notices that the views or a load asked for during this frame, in the order asked.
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
    if (initial_path) {
        set_title_from_path(frame, *initial_path);
        app.document = load_document(*initial_path, frame.textures);
        app.file_path = std::move(initial_path);
        post_load_notice(app, frame);
    }
    post_requested_notices(app, frame);
    return app;
}

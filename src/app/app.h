#pragma once
// The whole state of the running program and its per-frame update.

#include <filesystem>
#include <optional>
#include <string>

#include "document/document.h"
#include "toolkit/frame.h"

inline constexpr double NOTICE_SECONDS = 4.0;
inline constexpr double NOTICE_REDRAW_SECONDS = 0.2;

struct App {
    std::optional<std::filesystem::path> file_path;  // exactly as received (command line or drop)
    std::optional<Document> document;                 // none until a file has been given
    std::optional<std::string> notice;
    bool notice_ok = false;
    double notice_time = 0.0;  // clock when the notice was posted (Frame::now)
    bool fullscreen = false;   // as last requested by F11, never read back from the window
    bool show_status_line = true;
};

// Runs one frame: dropped file, global keys, the file tools, the central panel, the notice.
void update(App& app, Frame& frame);

// Replaces the notice, stamped with the clock as it reads now (after any work this frame did).
// The frame update calls it for each Frame::request_notice; nothing else needs to.
void post_notice(App& app, const Frame& frame, std::string text, bool ok);

// Built once after the window exists: fonts, the first title and the first document.
App create_app(Frame& frame, std::optional<std::filesystem::path> initial_path);

// Queues a title for the window: the path's file name, or "Brisklet" when it has none.
void set_title_from_path(Frame& frame, const std::filesystem::path& path);

#pragma once
// The whole state of the running program and its per-frame update.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/folder_guess.h"
#include "app/jobs.h"
#include "document/document.h"
#include "document/load_document.h"
#include "toolkit/frame.h"
#include "viewer/find_bar.h"

inline constexpr double NOTICE_SECONDS = 4.0;
inline constexpr double NOTICE_REDRAW_SECONDS = 0.2;

// The share of a frame that a load or a tool may take in the window (Frame::work_seconds):
// at most WORK_SECONDS_PER_FRAME, less when drawing the last frame took long (a huge picture
// under a software renderer), so that a frame comes at least every 100 ms with room to spare;
// never under MIN_WORK_SECONDS_PER_FRAME, so the work still moves.
inline constexpr double WORK_SECONDS_PER_FRAME = 0.04;
inline constexpr double MIN_WORK_SECONDS_PER_FRAME = 0.005;
inline constexpr double FRAME_GAP_TARGET_SECONDS = 0.08;

// The next frame's share for long work, when the last frame spent `other_seconds` on
// everything else (the gap between two frames, less its Frame::work_spent).
double work_seconds_after(double other_seconds);

struct App {
    // Exactly as received (command line or drop): the file the window is about and titled
    // after, which may still be loading.
    std::optional<std::filesystem::path> file_path;
    // None until a file has loaded; the shown one stays while the next loads.
    std::optional<Document> document;
    std::optional<std::string> notice;
    bool notice_ok = false;
    double notice_time = 0.0;  // clock when the notice was posted (Frame::now)
    bool fullscreen = false;   // as last requested by F11, never read back from the window
    bool show_status_line = true;

    // The file given to create_app, loaded from the first frame on.
    std::optional<std::filesystem::path> pending_open;
    std::optional<Job> job;  // the load or tool running, at most one
    FindBarState find_bar;   // one bar for every document: its query stays as files change
    // Loads replaced before they ended, told to stop and kept until their threads have ended,
    // so that no frame waits for one.
    std::vector<std::unique_ptr<DocumentLoad>> stopping_loads;
    // How a file becomes a document on its load's thread (tests put in a slower one).
    DocumentReader read_file = read_document;
    // How a load makes sure it read one version of the file (tests put in their own clock).
    ReadCheck read_check;
    FileWatch watch;  // the open file on disk, reloaded when another program changes it
    std::unique_ptr<FolderGuess> folder_guess;  // the shown file's neighbours, for Space and Backspace
};

// Runs one frame: dropped file, global keys, the running job, the central panel, the notice.
void update(App& app, Frame& frame);

// Between frames, while the window waits for input: looks at the open file on disk (one stat,
// at most every WATCH_SECONDS; nothing is drawn) and says whether a frame must run, which then
// reloads it: the file changed and has held still for WATCH_QUIET_SECONDS. `now` is on the
// frame clock's scale.
bool poll(App& app, double now);

// When poll next has something to look at (frame clock); infinite when nothing is watched.
double next_poll_time(const App& app);

// Replaces the notice, stamped with the clock as it reads now (after any work this frame did).
// The frame update calls it for each Frame::request_notice; nothing else needs to.
void post_notice(App& app, const Frame& frame, std::string text, bool ok);

// Built once after the window exists, before its first frame: the first title. The fonts are
// installed by whoever makes the window (install_fonts), so they can be read while it is made.
// The file is not loaded here: the first frame starts its load, so the window shows at once.
// `reading`, when given, is the load of `initial_path` already started (the window starts it
// before it makes itself, so a file that is slow to open is read while the window comes up).
App create_app(Frame& frame, std::optional<std::filesystem::path> initial_path,
               std::unique_ptr<DocumentLoad> reading = nullptr);

// Queues a title for the window: the path's file name, or "Brisklet" when it has none.
void set_title_from_path(Frame& frame, const std::filesystem::path& path);

#include "bench/bench_jobs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/app.h"
#include "bench/measure.h"
#include "headless/headless.h"
#include "platform/child_process.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct JobRun {
    int frames = 0;
    double longest_gap = 0.0;      // seconds between two frame starts
    double progress_first = -1.0;  // seconds from the job's first frame, -1: never shown
    // Seconds from the job's first frame until a document was first on screen (a document that
    // goes on loading is shown before it is whole), -1: none was.
    double document_first = -1.0;
    // Seconds until a picture showed rows of its own (not a preview's), -1: none did.
    double rows_first = -1.0;
    // Seconds from the job's start to the end of the frame that left no job running.
    double total = 0.0;
};

// A picture on screen with rows of its own: all of them, or some while it is still decoding.
bool shows_picture_rows(const std::optional<Document>& document) {
    const auto* image = document ? std::get_if<ImageDoc>(&*document) : nullptr;
    return image != nullptr && (!image->growth || image->rows_shown > 0);
}

double seconds_since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs frames until no job runs; the first one gets `keys` (the tool's with Ctrl, Space, or
// none for the load).
JobRun run_frames_until_idle(HeadlessUi& ui, App& app, const std::vector<KeyPress>& keys, bool ctrl, bool shift,
                             Clock::time_point origin) {
    JobRun run;
    const Clock::time_point job_start = Clock::now();
    Clock::time_point last_start = job_start;
    for (bool first = true;; first = false) {
        const Clock::time_point start = Clock::now();
        Frame frame = ui.make_frame(seconds_since(origin));
        if (first) {
            frame.input.key_presses = keys;
            frame.input.ctrl = ctrl;
            frame.input.shift = shift;
        }
        if (!first) run.longest_gap = std::max(run.longest_gap, std::chrono::duration<double>(start - last_start).count());
        last_start = start;
        ui.run(app, frame);
        ++run.frames;
        if (run.progress_first < 0.0 && !job_progress_text(app, frame).empty()) run.progress_first = seconds_since(job_start);
        // Not the document shown while another loads (Space): the one the job brought.
        const bool loading = app.job && std::holds_alternative<LoadJob>(app.job->work);
        if (run.document_first < 0.0 && app.document && !loading) run.document_first = seconds_since(job_start);
        if (run.rows_first < 0.0 && shows_picture_rows(app.document)) run.rows_first = seconds_since(job_start);
        if (!app.job) {
            // The last frame too: the next one could start no sooner than it ends.
            run.longest_gap = std::max(run.longest_gap, seconds_since(start));
            break;
        }
        ui.work_seconds = work_seconds_after(seconds_since(start) - frame.work_spent);
    }
    run.total = seconds_since(job_start);
    return run;
}

void print_run(const char* job, const JobRun& run, const App& app) {
    std::printf("{\"job\":\"%s\",\"ms\":%.1f,\"frames\":%d,\"longest_gap_ms\":%.1f,\"progress_first_ms\":%.1f,"
                "\"document_first_ms\":%.1f,\"rows_first_ms\":%.1f,\"notice\":%s,\"peak_memory_kib\":%ld}\n",
                job, run.total * 1e3, run.frames, run.longest_gap * 1e3, run.progress_first < 0 ? -1.0 : run.progress_first * 1e3,
                run.document_first < 0 ? -1.0 : run.document_first * 1e3, run.rows_first < 0 ? -1.0 : run.rows_first * 1e3,
                json_string(app.notice.value_or("")).c_str(),
                peak_memory_kib());
}

// The largest engine process's peak memory, once every engine (the document's too) has ended.
void print_engine_peak(App& app) {
    app.document.reset();
    platform::wait_for_ended_children();
    std::printf("{\"engine_peak_memory_kib\":%ld}\n", children_peak_memory_kib());
}

// Documents of other kinds are left alone, so the rotation has no effect on them.
void turn_view(Document& document, std::uint16_t rotation) {
    if (auto* image = std::get_if<ImageDoc>(&document)) image->rotation = rotation;
    if (auto* pdf = std::get_if<PdfDoc>(&document)) pdf->rotation = rotation;
}

// Types WORD into the find bar over the PDF and runs frames until every page is searched: the
// time to the first current match and to the whole count, and the longest frame gap meanwhile.
int run_pdf_find(HeadlessUi& ui, App& app, std::string_view word, Clock::time_point origin) {
    auto* pdf = app.document ? std::get_if<PdfDoc>(&*app.document) : nullptr;
    if (pdf == nullptr) return 1;
    app.find_bar.open = true;
    app.find_bar.query = std::string(word);
    ++app.find_bar.generation;
    const Clock::time_point start = Clock::now();
    Clock::time_point last_start = start;
    double longest_gap = 0.0;
    double first_match = -1.0;
    int frames = 0;
    for (bool first = true; first || !pdf->find.results.complete(); first = false) {
        const Clock::time_point frame_start = Clock::now();
        if (!first) longest_gap = std::max(longest_gap, std::chrono::duration<double>(frame_start - last_start).count());
        last_start = frame_start;
        Frame frame = ui.make_frame(seconds_since(origin));
        ui.run(app, frame);
        ++frames;
        if (first_match < 0.0 && pdf->find.results.current() != nullptr) first_match = seconds_since(start);
        ui.work_seconds = work_seconds_after(seconds_since(frame_start) - frame.work_spent);
    }
    longest_gap = std::max(longest_gap, seconds_since(last_start));
    std::printf("{\"job\":\"find\",\"ms\":%.1f,\"frames\":%d,\"longest_gap_ms\":%.1f,\"first_match_ms\":%.1f,\"matches\":%zu}\n",
                seconds_since(start) * 1e3, frames, longest_gap * 1e3, first_match * 1e3, pdf->find.results.matches().size());
    return 0;
}

}  // namespace

int run_job(const std::filesystem::path& path, std::string_view tool, std::uint16_t rotation) {
    HeadlessUi ui;
    const Clock::time_point origin = Clock::now();
    ui.clock = [origin] { return std::chrono::duration<double>(Clock::now() - origin).count(); };
    ui.work_seconds = 0.0;  // as the window's first frame
    Frame creation = ui.make_frame(0.0);
    App app = create_app(creation, path);
    print_run("load", run_frames_until_idle(ui, app, {}, false, false, origin), app);
    if (tool == "next") {
        // The window settles before anyone presses a key: the fonts take in what the first
        // document's frames asked for (the shell runs a frame for that at once), and a quarter
        // of a second passes, less than anyone takes to look at a picture before the next.
        for (int settling = 0; settling < 2 || ui.fonts.needs_rebuild(); ++settling) {
            Frame idle = ui.make_frame(seconds_since(origin));
            ui.run(app, idle);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // Space: the folder's next file, listed and loaded as the window would.
        JobRun run = run_frames_until_idle(ui, app, {KeyPress{Key::Space}}, false, false, origin);
        print_run("next", run, app);
        return 0;
    }
    if (tool.starts_with("find=")) {
        const int found = run_pdf_find(ui, app, tool.substr(5), origin);
        print_engine_peak(app);
        return found;
    }
    if (tool != "save" && tool != "save-shift") {
        print_engine_peak(app);
        return 0;
    }
    if (!app.document) return 1;
    turn_view(*app.document, rotation);
    const bool shift = tool == "save-shift";
    print_run(shift ? "save-shift" : "save", run_frames_until_idle(ui, app, {KeyPress{Key::S}}, true, shift, origin), app);
    print_engine_peak(app);
    return 0;
}

}  // namespace bench

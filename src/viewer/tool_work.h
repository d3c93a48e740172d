#pragma once
// Long work in bounded steps. A file tool (Ctrl+S, Ctrl+Shift+S) does not run to its end
// inside one frame: the kind's row in the kinds table starts it, and the app steps it between
// frames (src/app/jobs.h), so the window keeps drawing, shows its progress where the notice
// appears, and lets the user stop it with Escape.
//
// How the app drives a work (all on the GUI thread):
//   1. Each frame it calls step() with the frame's share of time (Frame::work_seconds: 5 to
//      40 ms in the window, what drawing the last frame left of an 80 ms gap; unlimited in
//      the headless tests unless a test says otherwise, so a whole tool runs inside the frame
//      that starts it); a work finished within that time returns its outcome at once.
//   2. Between steps it draws progress() once the work has run for a tenth of a second.
//   3. On Escape, on Q, or when a file is dropped, it calls cancel() and destroys the work.
//   4. After step() returned an outcome it only destroys the work.
//
// A work slices its job on the GUI thread where the libraries allow it (a page at a time,
// libjpeg scanlines, libpng rows, chunked loops). A call that cannot be sliced may run on one
// worker thread that owns its inputs and hands back a finished result (BackgroundTask); step()
// then waits for it at most `seconds`. Only the GUI thread touches ImGui, GL and the Document.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/tool_outcome.h"

enum class WorkUnit {
    Fraction,  // done / total shown as a percentage: "35%"
    Pages,     // "12 / 40ページ"
    Bytes,     // "12.0 MB / 40.0 MB"
};

// How far a work has come, as the user sees it: "{what} {done} / {total}{unit}" or
// "{what} {percent}%". A total of 0 shows `what` alone (the size is not known yet).
struct WorkProgress {
    std::string what;  // what runs, from core/texts.h: "圧縮中…", "読み込み中…"
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    WorkUnit unit = WorkUnit::Fraction;
};

// The text the app shows for `progress` (core/texts.h has its pieces).
std::string progress_text(const WorkProgress& progress);

class ToolWork {
public:
    // Destroying a work that has not finished stops it as cancel() does: nothing it wrote is
    // left behind, whatever ends the program's run (a closed window included).
    virtual ~ToolWork() = default;

    // Works for about `seconds` (returning sooner when it only waits on something else, a
    // worker thread or a child process), at least one small slice however short the time, and
    // returns the tool's outcome once it has finished. `seconds` may be 0 (one slice) or
    // infinite (to the end). May throw std::bad_alloc; step_tool_work catches it.
    virtual std::optional<ToolOutcome> step(double seconds) = 0;

    // Where the work stands, for the progress notice. Cheap: called every frame.
    virtual WorkProgress progress() const = 0;

    // Stops the work and removes everything it wrote (no output, no temporary file). The app
    // then posts the tool's "cancelled" notice and destroys the work without stepping it again.
    virtual void cancel() = 0;
};

// The end of one step's time on the steady clock: a work slices until it has passed.
class StepDeadline {
public:
    explicit StepDeadline(double seconds);
    bool passed() const { return left() <= 0.0; }
    // Seconds left: 0 once passed, infinite for a step without a limit.
    double left() const;

private:
    bool unlimited_ = false;
    std::chrono::steady_clock::time_point end_;
};

// step() under the guard every tool runs under: running out of memory (a huge page or
// picture) fails the tool with the system's out-of-memory text instead of ending the program.
std::optional<ToolOutcome> step_tool_work(ToolWork& work, double seconds);

// Steps `work` to its end, for callers that wait (the tests, the bench, the compress_* calls).
ToolOutcome run_tool_work(ToolWork& work);

// The work of a function that cannot be sliced: its first step runs `run` whole (under
// run_tool) and returns the outcome; progress() shows `what` alone; cancel() has nothing to
// stop, since the function never runs in part. A stand-in until a tool is sliced.
std::unique_ptr<ToolWork> unsliced_work(std::string what, std::function<ToolOutcome()> run);

// A work whose outcome is known before it starts (a refusal): its first step returns it.
std::unique_ptr<ToolWork> finished_work(ToolOutcome outcome);

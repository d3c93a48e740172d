/*
 * Runs long tools step by step and words their progress. Callers go through step_tool_work, which
 * turns running out of memory into a failed outcome; run_tool_work repeats it without a time limit
 * until an outcome arrives. Functions that cannot be sliced, and outcomes already known, are
 * wrapped as works that finish in their first step, so callers can treat every kind alike.
 */
#include "viewer/tool_work.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <new>
#include <utility>

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/status_line.h"

namespace {

class UnslicedWork final : public ToolWork {
public:
    UnslicedWork(std::string what, std::function<ToolOutcome()> run) : what_(std::move(what)), run_(std::move(run)) {}

    // Ignores the time it is given and always returns an outcome, so one call can take as long as
    // the whole function.
    std::optional<ToolOutcome> step(double) override { return run_tool(run_); }
    WorkProgress progress() const override { return WorkProgress{what_, 0, 0, WorkUnit::Fraction}; }
    void cancel() override {}

private:
    std::string what_;
    std::function<ToolOutcome()> run_;
};

}  // namespace

std::string progress_text(const WorkProgress& progress) {
    std::string text = progress.what;
    if (progress.total == 0) return text;
    text += PROGRESS_GAP;
    switch (progress.unit) {
        case WorkUnit::Fraction: {
            // Rounded down, so 100% means done.
            const std::uint64_t done = std::min(progress.done, progress.total);
            // The cast drops the fraction: 2 of 3 gives 66, and 999 of 1000 gives 99. Clamping
            // done first keeps the result from passing 100.
            const auto percent = static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(progress.total));
            return text + std::to_string(percent) + PROGRESS_PERCENT;
        }
        case WorkUnit::Pages:
            return text + std::to_string(progress.done) + PROGRESS_OF + std::to_string(progress.total) + PROGRESS_PAGES;
        case WorkUnit::Bytes:
            return text + format_file_size(progress.done) + PROGRESS_OF + format_file_size(progress.total);
    }
    return text;
}

// Infinity has no value in clock ticks, so it is kept as a flag and never reaches the cast below.
// Negative infinity, like other negative values, counts as no time, and the deadline has passed at
// once.
StepDeadline::StepDeadline(double seconds) : unlimited_(std::isinf(seconds) && seconds > 0) {
    const double bounded = unlimited_ || !(seconds > 0) ? 0.0 : seconds;  // NaN: no time
    end_ = std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

double StepDeadline::left() const {
    if (unlimited_) return HUGE_VAL;
    return std::max(0.0, std::chrono::duration<double>(end_ - std::chrono::steady_clock::now()).count());
}

std::optional<ToolOutcome> step_tool_work(ToolWork& work, double seconds) {
    try {
        return work.step(seconds);
    } catch (const std::bad_alloc&) {
        return tool_failure(platform::out_of_memory_text());
    }
}

ToolOutcome run_tool_work(ToolWork& work) {
    for (;;)
        if (std::optional<ToolOutcome> outcome = step_tool_work(work, HUGE_VAL)) return std::move(*outcome);
}

std::unique_ptr<ToolWork> unsliced_work(std::string what, std::function<ToolOutcome()> run) {
    return std::make_unique<UnslicedWork>(std::move(what), std::move(run));
}

std::unique_ptr<ToolWork> finished_work(ToolOutcome outcome) {
    // The captured outcome is const inside the lambda, so returning it makes a copy and leaves the
    // stored one intact.
    return unsliced_work(std::string(), [outcome = std::move(outcome)] { return outcome; });
}

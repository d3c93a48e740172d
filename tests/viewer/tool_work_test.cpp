/*
 * Checks the text shown for progress and the stepping of tool work until it yields an outcome. A
 * step returns an empty optional while work remains, and run_tool_work keeps stepping until there
 * is a result or a step runs out of memory.
 */
#include "viewer/tool_work.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "platform/platform.h"

TEST(ToolWork, ProgressReadsAsTheNoticeShowsIt) {
    struct Case {
        WorkProgress progress;
        const char* text;
    };
    // The percentage is cut, not rounded, and a megabyte is 1024 * 1024 bytes.
    const Case CASES[] = {
        {{"圧縮中…", 12, 40, WorkUnit::Pages}, "圧縮中… 12 / 40ページ"},
        {{"読み込み中…", 350'000, 1'000'000, WorkUnit::Fraction}, "読み込み中… 35%"},
        {{"読み込み中…", 999'999, 1'000'000, WorkUnit::Fraction}, "読み込み中… 99%"},  // 100% only when done
        {{"読み込み中…", 7, 0, WorkUnit::Fraction}, "読み込み中…"},                    // no size known yet
        {{"分割保存中…", 3 * 1024 * 1024, 40 * 1024 * 1024, WorkUnit::Bytes}, "分割保存中… 3.0 MB / 40.0 MB"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(progress_text(c.progress), c.text);
    }
}

TEST(ToolWork, AnUnslicedFunctionRunsWholeInItsFirstStep) {
    int runs = 0;
    const auto work = unsliced_work("圧縮中…", [&] {
        ++runs;
        return tool_success("done");
    });
    EXPECT_EQ(progress_text(work->progress()), "圧縮中…");
    // Creating the work and reading its progress must not start the function.
    EXPECT_EQ(runs, 0);
    // Even a time allowance of zero runs the function, since it can't be divided.
    const std::optional<ToolOutcome> outcome = step_tool_work(*work, 0.0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->message, "done");
    EXPECT_EQ(runs, 1);

    const auto refused = finished_work(tool_failure("no"));
    EXPECT_EQ(run_tool_work(*refused).message, "no");
}

namespace {

// Takes `steps` steps; the given one runs out of memory.
class ThrowingWork final : public ToolWork {
public:
    std::optional<ToolOutcome> step(double) override {
        // Steps one and two report unfinished work, so the exception arrives midway through the
        // run.
        if (++steps_ == 3) throw std::bad_alloc();
        return std::nullopt;
    }
    WorkProgress progress() const override { return {}; }
    void cancel() override {}

private:
    int steps_ = 0;
};

}  // namespace

TEST(ToolWork, RunningOutOfMemoryFailsTheTool) {
    ThrowingWork work;
    // The exception must not escape; it comes back as an ordinary failed outcome.
    const ToolOutcome outcome = run_tool_work(work);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, platform::out_of_memory_text());
}

TEST(ToolWork, AStepDeadlineOfNoTimeHasPassedAndAnUnlimitedOneNever) {
    EXPECT_TRUE(StepDeadline(0.0).passed());
    EXPECT_TRUE(StepDeadline(-1.0).passed());
    // NaN compares false with everything, so a plain "time reached" comparison would never end
    // such a step.
    EXPECT_TRUE(StepDeadline(NAN).passed());
    EXPECT_FALSE(StepDeadline(HUGE_VAL).passed());
    // Infinity less any elapsed time is still infinity.
    EXPECT_EQ(StepDeadline(HUGE_VAL).left(), HUGE_VAL);
}

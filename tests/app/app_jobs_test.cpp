// Long work in the frame update: loads and tools run a bounded share of each frame, show their
// progress, and stop on Escape, Q or a drop. Frames run with no share of time (one slice of a
// tool, no wait for a load) unless a test says otherwise, so what a frame does is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "core/texts.h"
#include "headless/headless.h"
#include "temp_folder.h"
#include "viewer/img/big_picture.h"

namespace fs = std::filesystem;

namespace {

// A tool that takes `steps` steps, counting pages.
class PagedWork final : public ToolWork {
public:
    PagedWork(int steps, bool& cancelled) : total_(steps), cancelled_(cancelled) {}
    std::optional<ToolOutcome> step(double) override {
        if (++done_ == total_) return tool_success("done");
        return std::nullopt;
    }
    WorkProgress progress() const override {
        return WorkProgress{COMPRESSING_PROGRESS, static_cast<std::uint64_t>(done_), static_cast<std::uint64_t>(total_),
                            WorkUnit::Pages};
    }
    void cancel() override { cancelled_ = true; }

private:
    int done_ = 0;
    int total_;
    bool& cancelled_;
};

// Holds the load of one file on its thread, after it has reported a third of its progress,
// until the test lets it go or the load is cancelled; other files load at once.
struct HeldLoad {
    fs::path held;
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> saw_cancel{false};

    DocumentReader reader() {
        return [this](const fs::path& path, const WorkPass& pass) {
            if (path == held) {
                pass.reach(1, 3);
                reached = true;
                while (!open && !pass.cancelled()) std::this_thread::yield();
                if (pass.cancelled()) saw_cancel = true;
            }
            return read_document(path, pass);
        };
    }
    void wait_until_reached() const {
        while (!reached) std::this_thread::yield();
    }
};

class AppJobsTest : public testing::Test {
protected:
    AppJobsTest() { ui_.work_seconds = 0.0; }

    Frame frame_at(double time, std::vector<KeyPress> keys = {}, bool ctrl = false) {
        Frame frame = ui_.make_frame(time);
        frame.input.key_presses = std::move(keys);
        frame.input.ctrl = ctrl;
        return frame;
    }
    Frame drop_at(double time, const fs::path& path) {
        Frame frame = ui_.make_frame(time);
        frame.input.dropped_files = {DroppedFile{path}};
        return frame;
    }
    // Frames 10 ms apart until the job has ended; how many it took.
    int run_until_done(double& time) {
        int frames = 0;
        while (app_.job) {
            Frame frame = frame_at(time += 0.01);
            ui_.run(app_, frame);
            ++frames;
            if (app_.job) {
                EXPECT_EQ(frame.redraw_after, 0.0);
            }
        }
        return frames;
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An open 1600 x 1200 photo, its compression started and run until its encode has begun
    // (its temporary copy exists).
    void start_compressing(double& time) {
        big_picture::write_jpeg(dir_ / "photo.jpg", 1600, 1200);
        ui_.work_seconds = HUGE_VAL;
        Frame drop = drop_at(time, dir_ / "photo.jpg");
        ui_.run(app_, drop);
        ui_.work_seconds = 0.0;
        ASSERT_TRUE(app_.document.has_value());
        ASSERT_TRUE(std::holds_alternative<ImageDoc>(*app_.document));
        Frame save = frame_at(time += 0.01, {{Key::S}}, true);
        ui_.run(app_, save);
        while (folder().size() < 2) {
            ASSERT_TRUE(tool_running(app_));
            Frame frame = frame_at(time += 0.01);
            ui_.run(app_, frame);
        }
    }

    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"app-jobs"};
    const fs::path dir_ = folder_.path();
};

}  // namespace

// Frames keep coming while a tool runs: each runs one slice and asks for the next at once;
// after a tenth of a second the progress shows where the notice goes; the outcome ends it.
TEST_F(AppJobsTest, FramesKeepComingWhileAToolRunsAndShowItsProgress) {
    bool cancelled = false;
    Frame start = frame_at(1.0);
    start_tool_work(app_, start, std::make_unique<PagedWork>(6, cancelled), COMPRESSION_FAILED, COMPRESSION_CANCELLED);
    ui_.run(app_, start);
    EXPECT_EQ(start.redraw_after, 0.0);
    EXPECT_EQ(job_progress_text(app_, start), "");  // not yet a tenth of a second
    EXPECT_EQ(ui_.foreground_vertex_count(), 0);

    const std::pair<double, const char*> FRAMES[] = {
        {1.05, ""}, {1.10, "圧縮中… 3 / 6ページ"}, {1.20, "圧縮中… 4 / 6ページ"}, {1.30, "圧縮中… 5 / 6ページ"}};
    for (const auto& [time, progress] : FRAMES) {
        SCOPED_TRACE(time);
        Frame frame = frame_at(time);
        ui_.run(app_, frame);
        EXPECT_EQ(frame.redraw_after, 0.0);
        EXPECT_EQ(job_progress_text(app_, frame), progress);
        EXPECT_EQ(ui_.foreground_vertex_count() > 0, *progress != 0);
    }
    Frame last = frame_at(1.4);
    ui_.run(app_, last);
    EXPECT_FALSE(app_.job.has_value());
    EXPECT_EQ(app_.notice, "done");
    EXPECT_EQ(last.redraw_after, NOTICE_REDRAW_SECONDS);
    EXPECT_FALSE(cancelled);
}

// A real compression of a big picture, one band of rows a frame: many frames pass, the
// progress in the notice only grows, and the copy has the one-shot encode's bytes.
TEST_F(AppJobsTest, ARealCompressionRunsOverManyFrames) {
    big_picture::write_jpeg(dir_ / "photo.jpg", 1600, 1200);
    double time = 1.0;
    Frame drop = drop_at(time, dir_ / "photo.jpg");
    ui_.run(app_, drop);
    run_until_done(time);
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(*app_.document));
    std::get<ImageDoc>(*app_.document).rotation = 270;

    Frame save = frame_at(time += 0.01, {{Key::S}}, true);
    ui_.run(app_, save);
    ASSERT_TRUE(tool_running(app_));
    int frames = 0;
    int last_percent = -1;
    std::vector<int> percents;
    while (app_.job) {
        Frame frame = frame_at(time += 0.01);
        ui_.run(app_, frame);
        ++frames;
        const std::string progress = job_progress_text(app_, frame);
        if (progress.empty()) continue;
        ASSERT_EQ(progress.rfind("圧縮中… ", 0), 0u) << progress;
        const int percent = std::stoi(progress.substr(std::string("圧縮中… ").size()));
        EXPECT_GE(percent, last_percent);
        if (percent != last_percent) percents.push_back(percent);
        last_percent = percent;
    }
    EXPECT_GE(frames, 1600 / image_encode_band_rows(1200) - 1);
    EXPECT_GE(percents.size(), 10u);
    ASSERT_TRUE(app_.notice_ok) << *app_.notice;
    EXPECT_EQ(app_.notice->rfind("圧縮完了: photo_compressed.jpg  ", 0), 0u) << *app_.notice;
    EXPECT_EQ(big_picture::read_bytes(dir_ / "photo_compressed.jpg"), big_picture::one_shot_jpeg(dir_ / "photo.jpg", 270));
}

TEST_F(AppJobsTest, EscapeCancelsAToolAndLeavesNoFileBehind) {
    double time = 1.0;
    start_compressing(time);
    EXPECT_EQ(folder().size(), 2u);  // the photo and the temporary copy

    Frame escape = frame_at(time += 0.01, {{Key::Escape}});
    ui_.run(app_, escape);
    EXPECT_FALSE(escape.commands.close);
    EXPECT_FALSE(app_.job.has_value());
    EXPECT_EQ(app_.notice, "圧縮をキャンセルしました");
    EXPECT_TRUE(app_.notice_ok);
    EXPECT_EQ(folder(), (std::vector<std::string>{"photo.jpg"}));

    // Without a tool running, Escape closes the window as before.
    Frame again = frame_at(time += 0.01, {{Key::Escape}});
    ui_.run(app_, again);
    EXPECT_TRUE(again.commands.close);
}

TEST_F(AppJobsTest, QCancelsAToolThenCloses) {
    double time = 1.0;
    start_compressing(time);
    Frame quit = frame_at(time += 0.01, {{Key::Q}});
    ui_.run(app_, quit);
    EXPECT_TRUE(quit.commands.close);
    EXPECT_FALSE(app_.job.has_value());
    EXPECT_EQ(folder(), (std::vector<std::string>{"photo.jpg"}));
}

// Neither Ctrl+S nor Ctrl+Shift+S starts a second job while one runs.
TEST_F(AppJobsTest, SaveKeysWaitWhileAToolRuns) {
    double time = 1.0;
    start_compressing(time);
    const ToolWork* running = std::get<ToolJob>(app_.job->work).work.get();
    for (const bool shift : {false, true}) {
        Frame save = frame_at(time += 0.01, {{Key::S}}, true);
        save.input.shift = shift;
        ui_.run(app_, save);
        ASSERT_TRUE(tool_running(app_));
        EXPECT_EQ(std::get<ToolJob>(app_.job->work).work.get(), running);
    }
    EXPECT_EQ(folder().size(), 2u);
}

TEST_F(AppJobsTest, ADropWhileAToolRunsCancelsItThenLoads) {
    double time = 1.0;
    start_compressing(time);
    const fs::path notes = folder_.write("notes.txt", "after");
    Frame drop = drop_at(time += 0.01, notes);
    ui_.run(app_, drop);
    EXPECT_EQ(app_.notice, "圧縮をキャンセルしました");
    EXPECT_EQ(drop.commands.title, "notes.txt");
    run_until_done(time);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(*app_.document));
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "after");
    EXPECT_EQ(folder(), (std::vector<std::string>{"notes.txt", "photo.jpg"}));
}

// The window shows before the file given on the command line has loaded: create_app loads
// nothing, the first frame starts the load and does not wait for it; the old screen (here the
// welcome text) stays, with the progress once a tenth of a second has passed.
TEST_F(AppJobsTest, TheFirstFrameComesBeforeTheLoadEnds) {
    const fs::path notes = folder_.write("notes.txt", "hello");
    HeldLoad hold{notes};
    Frame creation = frame_at(0.0);
    App app = create_app(creation, notes);
    EXPECT_EQ(creation.commands.title, "notes.txt");
    EXPECT_FALSE(app.job.has_value());
    app.read_file = hold.reader();

    Frame first = frame_at(0.0);
    ui_.run(app, first);
    EXPECT_FALSE(app.document.has_value());
    ASSERT_TRUE(app.job.has_value());
    EXPECT_EQ(first.redraw_after, 0.0);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);  // the welcome text was drawn

    hold.wait_until_reached();
    Frame later = frame_at(0.2);
    ui_.run(app, later);
    EXPECT_FALSE(app.document.has_value());
    EXPECT_EQ(job_progress_text(app, later), "読み込み中… 33%");
    EXPECT_GT(ui_.foreground_vertex_count(), 0);

    hold.open = true;
    ui_.work_seconds = HUGE_VAL;
    Frame done = frame_at(0.3);
    ui_.run(app, done);
    ASSERT_TRUE(app.document.has_value());
    EXPECT_EQ(std::get<TextDoc>(*app.document).text, "hello");
    EXPECT_FALSE(app.job.has_value());
}

// The window starts reading the command line's file before it makes itself: the app takes that
// load as its job instead of starting another, and the first frames hand its document over.
TEST_F(AppJobsTest, ALoadStartedBeforeTheWindowIsTheAppsJob) {
    const fs::path notes = folder_.write("notes.txt", "early");
    HeldLoad hold{notes};
    hold.open = true;
    Frame creation = frame_at(0.0);
    App app = create_app(creation, notes, std::make_unique<DocumentLoad>(notes, hold.reader()));
    EXPECT_EQ(creation.commands.title, "notes.txt");
    ASSERT_TRUE(app.job.has_value());
    EXPECT_TRUE(std::holds_alternative<LoadJob>(app.job->work));
    EXPECT_FALSE(app.pending_open.has_value());

    ui_.work_seconds = HUGE_VAL;
    Frame first = frame_at(0.0);
    ui_.run(app, first);
    ASSERT_TRUE(app.document.has_value());
    EXPECT_EQ(std::get<TextDoc>(*app.document).text, "early");
}

// A file dropped while another loads replaces it: the first load is told to stop, its
// document is never shown, and no frame waits for its thread.
TEST_F(AppJobsTest, ADropWhileALoadRunsReplacesIt) {
    const fs::path first = folder_.write("first.txt", "one");
    const fs::path second = folder_.write("second.txt", "two");
    HeldLoad hold{first};
    app_.read_file = hold.reader();
    double time = 1.0;
    Frame drop_first = drop_at(time, first);
    ui_.run(app_, drop_first);
    EXPECT_EQ(drop_first.commands.title, "first.txt");
    hold.wait_until_reached();

    Frame drop_second = drop_at(time += 0.01, second);
    ui_.run(app_, drop_second);
    EXPECT_EQ(drop_second.commands.title, "second.txt");
    EXPECT_EQ(app_.file_path, second);
    run_until_done(time);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(*app_.document));
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "two");
    EXPECT_TRUE(hold.saw_cancel);
    while (!app_.stopping_loads.empty()) {
        Frame frame = frame_at(time += 0.01);
        ui_.run(app_, frame);
    }
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "two");
}

// The old document stays on screen while the next one loads.
TEST_F(AppJobsTest, TheShownDocumentStaysUntilTheNextHasLoaded) {
    const fs::path first = folder_.write("first.txt", "one");
    const fs::path second = folder_.write("second.txt", "two");
    HeldLoad hold{second};
    app_.read_file = hold.reader();
    double time = 1.0;
    Frame drop_first = drop_at(time, first);
    ui_.run(app_, drop_first);
    run_until_done(time);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(*app_.document));

    Frame drop_second = drop_at(time += 0.01, second);
    ui_.run(app_, drop_second);
    hold.wait_until_reached();
    for (int i = 0; i < 3; ++i) {
        Frame frame = frame_at(time += 0.05);
        ui_.run(app_, frame);
        EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "one");
    }
    hold.open = true;
    run_until_done(time);
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "two");
}

// The window's frames leave long work what drawing the last frame left of the gap it aims for.
TEST(WorkSecondsAfter, WorkGetsWhatTheDrawingLeaves) {
    struct Case {
        double other_seconds;
        double work_seconds;
    };
    const Case CASES[] = {
        {0.0, WORK_SECONDS_PER_FRAME},                                     // a quick frame: the most
        {FRAME_GAP_TARGET_SECONDS - 0.02, 0.02},                           // what is left
        {FRAME_GAP_TARGET_SECONDS, MIN_WORK_SECONDS_PER_FRAME},            // nothing left: the least
        {1.0, MIN_WORK_SECONDS_PER_FRAME},                                 // a slow frame still moves the work
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.other_seconds);
        EXPECT_DOUBLE_EQ(work_seconds_after(c.other_seconds), c.work_seconds);
    }
}

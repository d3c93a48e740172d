// The open file's life: F5 reloads it, and a change on disk is seen between frames (poll) and
// taken in once the file is quiet; a reload keeps the view where the user was, and one that
// finds the file gone or broken keeps the last good document. Everything runs on a stand-in
// clock: poll and the frames are given their times.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "app_reload_fixture.h"
#include "core/texts.h"
#include "viewer/img/big_picture.h"
#include "viewer/pdf/pdf_fixture.h"

TEST_F(AppReloadTest, F5ReadsTheFileAgainAndSaysSo) {
    const fs::path path = folder_.write("notes.txt", "one");
    open(path);
    folder_.write("notes.txt", "one\ntwo");
    Frame press = frame_at(1.0, {{Key::F5}});
    ui_.run(app_, press);
    EXPECT_EQ(shown<TextDoc>().text, "one\ntwo");
    EXPECT_EQ(app_.notice, RELOADED);
    EXPECT_TRUE(app_.notice_ok);
    EXPECT_FALSE(press.commands.title.has_value());
    EXPECT_EQ(reads_, 2);
}

// The shown document stays until the reloaded one is ready: no frame shows none, or an empty one.
TEST_F(AppReloadTest, AReloadNeverLeavesTheWindowWithoutTheDocument) {
    const fs::path path = folder_.write("notes.txt", "one");
    open(path);
    std::atomic<bool> let_go{false};
    app_.read_file = [&](const fs::path& file, const WorkPass& pass) {
        while (!let_go && !pass.cancelled()) std::this_thread::yield();
        return read_document(file, pass);
    };
    ui_.work_seconds = 0.0;
    folder_.write("notes.txt", "two");
    run_at(1.0, {{Key::F5}});
    for (double time = 1.01; time < 1.05; time += 0.01) {
        run_at(time);
        ASSERT_TRUE(app_.document.has_value());
        EXPECT_EQ(shown<TextDoc>().text, "one");
    }
    let_go = true;
    while (app_.job) run_at(2.0);
    EXPECT_EQ(shown<TextDoc>().text, "two");
}

// Between frames the file is looked at now and then, each look drawing nothing; a change is
// taken in once the file has kept its new stamp for the quiet time. A file written in three
// parts is read once, whole.
TEST_F(AppReloadTest, AChangeIsTakenInOnceTheFileIsQuiet) {
    const fs::path path = folder_.write("log.txt", "start\n");
    open(path);
    EXPECT_EQ(next_poll_time(app_), WATCH_SECONDS);
    struct Step {
        double time;
        const char* append;  // written just before the look at `time`, or null
        bool frame;          // poll asks for a frame
        double next;         // when poll asks to look next
    };
    const Step STEPS[] = {
        {0.10, nullptr, false, WATCH_SECONDS},  // too early: nothing is looked at
        {0.25, nullptr, false, 0.50},           // unchanged
        {0.50, "part 1\n", false, 0.80},        // changed: looked at again once it could be quiet
        {0.60, "part 2\n", false, 0.80},        // written between looks
        {0.70, "part 3\n", false, 0.80},
        {0.80, nullptr, false, 1.10},           // another stamp than at 0.50: quiet from now on
        {1.00, nullptr, false, 1.10},
        {1.10, nullptr, true, HUGE_VAL},        // quiet for 0.3 s: the frame reloads
    };
    std::string content = "start\n";
    for (const Step& step : STEPS) {
        SCOPED_TRACE(step.time);
        if (step.append != nullptr) folder_.write("log.txt", content += step.append);
        EXPECT_EQ(poll(app_, step.time), step.frame);
        EXPECT_DOUBLE_EQ(next_poll_time(app_), step.next);
    }
    EXPECT_EQ(reads_, 1);
    run_at(1.10);
    EXPECT_EQ(reads_, 2);
    EXPECT_EQ(shown<TextDoc>().text, "start\npart 1\npart 2\npart 3\n");
    EXPECT_EQ(app_.notice, RELOADED);
    EXPECT_EQ(wait_until(5.0), 0);  // and never again while it stays as it is
    EXPECT_EQ(reads_, 2);
}

// Each kind keeps where the user was, as far as the new content still has it.
TEST_F(AppReloadTest, AReloadKeepsTheViewOfEachKind) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write_before;
        std::function<void(Document&)> set_view;
        std::function<void(const fs::path&)> write_after;
        std::function<void(const Document&)> check;
    };
    const auto text = [](std::string content) { return [content](const fs::path& path) { pdf_fixture::write_file(path, content); }; };
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
    const Case CASES[] = {
        {"notes.txt", text(lines),
         [](Document& d) {
             std::get<TextDoc>(d).font_size = 20.0f;
             std::get<TextDoc>(d).layout.scroll.position = 40.5;
         },
         text(lines + "more\n"),
         [](const Document& d) {
             EXPECT_EQ(std::get<TextDoc>(d).font_size, 20.0f);
             EXPECT_EQ(std::get<TextDoc>(d).layout.scroll.position, 40.5);
         }},
        {"short.txt", text(lines), [](Document& d) { std::get<TextDoc>(d).layout.scroll.position = 150.0; }, text("one\ntwo\n"),
         [](const Document& d) { EXPECT_EQ(std::get<TextDoc>(d).layout.scroll.position, 0.0); }},  // clamped once drawn
        {"page.md", text("# T\n\n" + lines),
         [](Document& d) {
             auto& md = std::get<MarkdownDoc>(d);
             md.show_raw = true;
             md.scale = 1.5f;
             md.render_cache.raw.scroll.position = 12.0;
         },
         text("# T2\n\n" + lines),
         [](const Document& d) {
             const auto& md = std::get<MarkdownDoc>(d);
             EXPECT_TRUE(md.show_raw);
             EXPECT_EQ(md.scale, 1.5f);
             EXPECT_EQ(md.render_cache.raw.scroll.position, 12.0);
         }},
        {"sorted.csv", text("name,n\nb,2\na,3\nc,1\n"),
         [](Document& d) {
             auto& csv = std::get<CsvDoc>(d);
             csv.sort_column = 1;
             csv.sort_ascending = false;
             csv.font_size = 18.0f;
         },
         text("name,n\nb,2\na,3\nc,1\nd,9\n"),
         [](const Document& d) {
             const auto& csv = std::get<CsvDoc>(d);
             EXPECT_EQ(csv.sort_column, 1u);
             EXPECT_FALSE(csv.sort_ascending);
             EXPECT_EQ(csv.font_size, 18.0f);
             ASSERT_EQ(csv.row_count(), 4u);
             EXPECT_EQ(csv.cell(0, 0), "d");
             EXPECT_EQ(csv.cell(3, 0), "c");
         }},
        {"narrowed.csv", text("a,b,c\n1,2,3\n"), [](Document& d) { std::get<CsvDoc>(d).sort_column = 2; }, text("a,b\n2,1\n1,2\n"),
         [](const Document& d) {
             const auto& csv = std::get<CsvDoc>(d);
             EXPECT_FALSE(csv.sort_column.has_value());
             EXPECT_EQ(csv.cell(0, 0), "2");  // in file order
         }},
        {"same-size.jpg", [](const fs::path& p) { big_picture::write_jpeg(p, 64, 48); },
         [](Document& d) {
             auto& image = std::get<ImageDoc>(d);
             image.rotation = 90;
             image.zoom = 2.0f;
             image.pan = Vec2{3.0f, 4.0f};
         },
         [](const fs::path& p) { big_picture::write_jpeg(p, 64, 48); },
         [](const Document& d) {
             const auto& image = std::get<ImageDoc>(d);
             EXPECT_EQ(image.rotation, 90);
             EXPECT_EQ(image.zoom, 2.0f);
             EXPECT_EQ(image.pan.x, 3.0f);
             EXPECT_EQ(image.display_width, 48.0f);
             EXPECT_EQ(image.display_height, 64.0f);
         }},
        {"resized.jpg", [](const fs::path& p) { big_picture::write_jpeg(p, 64, 48); },
         [](Document& d) {
             auto& image = std::get<ImageDoc>(d);
             image.rotation = 270;
             image.zoom = 2.0f;
             image.pan = Vec2{3.0f, 4.0f};
         },
         [](const fs::path& p) { big_picture::write_jpeg(p, 100, 30); },
         [](const Document& d) {
             const auto& image = std::get<ImageDoc>(d);
             EXPECT_EQ(image.rotation, 270);
             EXPECT_EQ(image.pan.x, 0.0f);  // fitted afresh, turned
             EXPECT_EQ(image.display_width, 30.0f);
             EXPECT_EQ(image.display_height, 100.0f);
         }},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name;
        c.write_before(path);
        open(path);
        c.set_view(*app_.document);
        c.write_after(path);
        run_at(1.0, {{Key::F5}});
        run_at(1.1);  // the view clamps what no longer fits as it draws
        ASSERT_TRUE(app_.document.has_value());
        c.check(*app_.document);
    }
}

// A file that disappears, or is cut short mid-write, leaves the last good document on screen
// with a notice; the next change is tried again.
TEST_F(AppReloadTest, AFileGoneOrBrokenKeepsTheLastGoodDocument) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write_good;
        std::function<void(const fs::path&)> break_it;
        const char* notice_start;
        std::function<void(const fs::path&)> write_again;
        std::function<bool(const Document&)> first;   // the first good document is shown
        std::function<bool(const Document&)> second;  // the one written again
    };
    const auto text_is = [](const char* content) {
        return [content](const Document& d) { return std::holds_alternative<TextDoc>(d) && std::get<TextDoc>(d).text == content; };
    };
    const auto width_is = [](std::uint32_t width) {
        return [width](const Document& d) { return std::holds_alternative<ImageDoc>(d) && std::get<ImageDoc>(d).image.width == width; };
    };
    const auto cut_in_half = [](const fs::path& p) {
        const std::string bytes = pdf_fixture::read_file(p);
        pdf_fixture::write_file(p, bytes.substr(0, bytes.size() / 2));
    };
    const Case CASES[] = {
        {"gone.txt", [](const fs::path& p) { pdf_fixture::write_file(p, "first"); }, [](const fs::path& p) { fs::remove(p); },
         RELOAD_FILE_GONE, [](const fs::path& p) { pdf_fixture::write_file(p, "second"); }, text_is("first"), text_is("second")},
        {"cut.png", [](const fs::path& p) { write_png(p, 40, 30); }, cut_in_half, RELOAD_FAILED,
         [](const fs::path& p) { write_png(p, 50, 30); }, width_is(40), width_is(50)},
    };
    double time = 0.0;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name;
        c.write_good(path);
        open(path, time);
        c.break_it(path);
        EXPECT_EQ(wait_until(time += 2.0), 1);
        ASSERT_TRUE(app_.document.has_value());
        EXPECT_TRUE(c.first(*app_.document));
        ASSERT_TRUE(app_.notice.has_value());
        EXPECT_EQ(app_.notice->rfind(c.notice_start, 0), 0u) << *app_.notice;
        EXPECT_FALSE(app_.notice_ok);
        EXPECT_EQ(wait_until(time += 2.0), 0);  // no second try while it stays broken

        c.write_again(path);
        EXPECT_EQ(wait_until(time += 2.0), 1);
        EXPECT_TRUE(c.second(*app_.document));
        EXPECT_EQ(app_.notice, RELOADED);
        time += 10.0;
    }
}

// A file rewritten while it is read is read again; what is shown is all of one version.
TEST_F(AppReloadTest, AFileReplacedWhileReadIsNeverShownMixed) {
    const std::string old_text(4000, 'o');
    const std::string new_text = std::string(5000, 'n');
    const fs::path path = folder_.write("big.txt", old_text);
    const fs::path half = folder_ / "half.bin";
    // The first read takes the old file's first half, the file is then rewritten, and the read
    // goes on with the new file's second half: what a reader racing a writer gets.
    const auto racing_reader = [&](int rewrites) {
        return [&, rewrites, count = std::make_shared<int>(0)](const fs::path& file, const WorkPass& pass) {
            if ((*count)++ >= rewrites) return read_document(file, pass);
            const std::string before = pdf_fixture::read_file(file);
            pdf_fixture::write_file(file, *count % 2 == 1 ? new_text : old_text + "x");
            const std::string after = pdf_fixture::read_file(file);
            pdf_fixture::write_file(half, before.substr(0, before.size() / 2) + after.substr(after.size() / 2));
            return read_document(half, pass);
        };
    };
    struct Case {
        const char* what;
        bool reload;
        int rewrites;
        const char* shown_start;  // the text shown: the new one ("nnnn"), the old one, or null for the error document
        const char* notice_start;
    };
    const Case CASES[] = {
        {"opened, rewritten once", false, 1, "nnnn", nullptr},
        {"reloaded, rewritten once", true, 1, "nnnn", RELOADED},
        {"opened, rewritten at every read", false, 100, nullptr, nullptr},
        {"reloaded, rewritten at every read", true, 100, "oooo", RELOAD_FAILED},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        pdf_fixture::write_file(path, old_text);
        app_ = App{};
        app_.read_check.now_ns = an_hour_from_now_ns;
        app_.read_check.retry_pause_seconds = 0.0;
        if (c.reload) open(path, 0.0);
        app_.read_file = racing_reader(c.rewrites);
        if (c.reload)
            run_at(20.0, {{Key::F5}});
        else
            open(path, 20.0);
        ASSERT_TRUE(app_.document.has_value());
        if (c.shown_start == nullptr) {
            ASSERT_TRUE(std::holds_alternative<ErrorDoc>(*app_.document));
            EXPECT_EQ(std::get<ErrorDoc>(*app_.document).message, FILE_CHANGED_WHILE_READ);
        } else {
            const std::string_view shown_text = shown<TextDoc>().text.view();
            EXPECT_EQ(shown_text, c.shown_start[0] == 'n' ? new_text : old_text);
        }
        if (c.notice_start != nullptr) {
            ASSERT_TRUE(app_.notice.has_value());
            EXPECT_EQ(app_.notice->rfind(c.notice_start, 0), 0u) << *app_.notice;
        }
    }
}

// A file changed just before its read could hide a second write in the same tick of the file
// system's clock: it is read once more when quiet, silently, and only once, even when the
// clock goes on saying it is new.
TEST_F(AppReloadTest, AFileReadJustAfterAWriteIsReadOnceMoreWhenQuiet) {
    const fs::path path = folder_.write("fresh.txt", "text");
    app_.read_check.now_ns = [path] { return platform::file_stamp(path).value_or(platform::FileStamp{}).changed_ns; };
    open(path);
    EXPECT_FALSE(app_.watch.shown.settled);
    EXPECT_EQ(wait_until(3.0), 1);
    EXPECT_EQ(reads_, 2);
    EXPECT_TRUE(app_.watch.shown.settled);
    EXPECT_FALSE(app_.notice.has_value());
    EXPECT_EQ(wait_until(6.0), 0);
    EXPECT_EQ(reads_, 2);
}

// The document a tool works on is never replaced under it: a reload waits for the tool.
TEST_F(AppReloadTest, AReloadWaitsForARunningTool) {
    class HeldWork final : public ToolWork {
    public:
        explicit HeldWork(const bool& done) : done_(done) {}
        std::optional<ToolOutcome> step(double) override {
            if (done_) return tool_success("done");
            return std::nullopt;
        }
        WorkProgress progress() const override { return WorkProgress{COMPRESSING_PROGRESS, 0, 1, WorkUnit::Pages}; }
        void cancel() override {}

    private:
        const bool& done_;
    };
    const fs::path path = folder_.write("notes.txt", "one");
    open(path);
    bool done = false;
    Frame start = frame_at(1.0);
    start_tool_work(app_, start, std::make_unique<HeldWork>(done), COMPRESSION_FAILED, COMPRESSION_CANCELLED);
    folder_.write("notes.txt", "two");
    run_at(1.1, {{Key::F5}});
    EXPECT_TRUE(tool_running(app_));
    EXPECT_EQ(shown<TextDoc>().text, "one");
    done = true;
    run_at(1.2);  // the tool ends
    run_at(1.3);  // and the reload runs
    EXPECT_EQ(shown<TextDoc>().text, "two");
    EXPECT_EQ(reads_, 2);
}

TEST_F(AppReloadTest, NothingIsWatchedWithoutAFile) {
    EXPECT_EQ(next_poll_time(app_), HUGE_VAL);
    EXPECT_FALSE(poll(app_, 10.0));
    Frame press = frame_at(1.0, {{Key::F5}});
    ui_.run(app_, press);
    EXPECT_FALSE(app_.job.has_value());
    EXPECT_FALSE(app_.document.has_value());
}

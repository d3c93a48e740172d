/*
 * Runs whole App frames without a window and checks what they leave behind: the commands the frame
 * hands back, such as close, fullscreen and title, and the app's own document and notice state.
 * The fixture builds frames at chosen times with chosen keys, runs them through HeadlessUi, and
 * keeps the files to open in a temporary folder. Time is a number the tests pass in, so the life
 * of a notice is checked at exact seconds without waiting. An app's first frame matters in its own
 * right, because that is where a path given at creation gets loaded.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/show_document.h"
#include "headless/headless.h"
#include "shell_command.h"
#include "temp_folder.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"

namespace fs = std::filesystem;

namespace {

class AppTest : public testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the content is on disk
    // before the path is returned. Binary mode keeps the bytes as given, which the PDF fixtures
    // need.
    fs::path write(const std::string& name, std::string_view content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return dir_ / name;
    }

    // Keys and modifiers belong to this one frame. A test that wants a second press in time builds
    // a second frame, while repeats inside one frame go into `keys`.
    Frame frame_with_keys(double time, std::vector<KeyPress> keys, bool ctrl = false, bool shift = false) {
        Frame frame = ui_.make_frame(time);
        frame.input.key_presses = std::move(keys);
        frame.input.ctrl = ctrl;
        frame.input.shift = shift;
        return frame;
    }

    // Declared before app_, so it is destroyed after it.
    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"app"};
    // Reads folder_ while the members are being initialized, so it must stay declared after it.
    const fs::path dir_ = folder_.path();
};

}  // namespace

// A key repeated within one frame counts once. "I" twice shows it best: toggled per press, the
// status line would go from shown to hidden and back to shown, but the case expects it hidden.
TEST_F(AppTest, GlobalKeysActOncePerFrame) {
    struct Case {
        const char* name;
        std::vector<KeyPress> keys;
        bool close;
        // nullopt means the frame asks for no change, which is not the same as asking for false.
        std::optional<bool> fullscreen;
        bool status_line;
    };
    const Case CASES[] = {
        {"escape", {{Key::Escape}}, true, std::nullopt, true},
        {"q with repeats", {{Key::Q}, {Key::Q}}, true, std::nullopt, true},
        {"f11", {{Key::F11}}, false, true, true},
        {"f11 pressed three times in one frame", {{Key::F11}, {Key::F11}, {Key::F11}}, false, true, true},
        {"i", {{Key::I}}, false, std::nullopt, false},
        {"i twice in one frame", {{Key::I}, {Key::I}}, false, std::nullopt, false},
        {"i and escape together", {{Key::I}, {Key::Escape}}, true, std::nullopt, false},
        {"view keys only", {{Key::R}, {Key::F}, {Key::Left}}, false, std::nullopt, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new App for each case, so a toggle from one case does not carry over into the next.
        App app;
        Frame frame = frame_with_keys(1.0, c.keys);
        ui_.run(app, frame);
        EXPECT_EQ(frame.commands.close, c.close);
        EXPECT_EQ(frame.commands.fullscreen, c.fullscreen);
        EXPECT_EQ(app.show_status_line, c.status_line);
        EXPECT_FALSE(app.notice.has_value());
    }
}

// The app flips its own flag and sends the wanted state as the command. The second F11 gives false
// although nothing told the app that the first command was carried out.
TEST_F(AppTest, FullscreenTogglesAndIsNeverReadBack) {
    Frame first = frame_with_keys(1.0, {{Key::F11}});
    ui_.run(app_, first);
    EXPECT_TRUE(app_.fullscreen);
    EXPECT_EQ(first.commands.fullscreen, true);
    Frame second = frame_with_keys(2.0, {{Key::F11}});
    ui_.run(app_, second);
    EXPECT_FALSE(app_.fullscreen);
    EXPECT_EQ(second.commands.fullscreen, false);
}

TEST_F(AppTest, SaveKeysDoNothingOnDocumentsWithoutATool) {
    const fs::path text = write("notes.txt", "hello");
    Frame drop = ui_.make_frame(1.0);
    drop.input.dropped_files = {DroppedFile{text}};
    ui_.run(app_, drop);
    // Guards the loop below: if the text had not loaded, the absence of a notice would say nothing
    // about text documents.
    ASSERT_TRUE(std::holds_alternative<TextDoc>(*app_.document));

    struct Case {
        bool ctrl, shift;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " shift " << c.shift);
        Frame frame = frame_with_keys(2.0, {{Key::S}}, c.ctrl, c.shift);
        ui_.run(app_, frame);
        EXPECT_FALSE(app_.notice.has_value());
    }
    Frame no_document = frame_with_keys(3.0, {{Key::S}}, true);
    App empty;
    ui_.run(empty, no_document);
    EXPECT_FALSE(empty.notice.has_value());
}

TEST_F(AppTest, DropTakesTheFirstFileWithAPath) {
    const fs::path first = write("first.txt", "1");
    const fs::path second = write("second.txt", "2");
    const fs::path third = write("third.txt", "3");

    Frame pathless = ui_.make_frame(1.0);
    // The first entry has no path. The drop is expected to load nothing and set no title, although
    // the second entry names a real file.
    pathless.input.dropped_files = {DroppedFile{}, DroppedFile{second}};
    ui_.run(app_, pathless);
    EXPECT_FALSE(app_.document.has_value());
    EXPECT_FALSE(app_.file_path.has_value());
    EXPECT_FALSE(pathless.commands.title.has_value());

    // Posted at 1.0, so it would run out at 5.0. The drop at 2.0 must neither clear it nor restart
    // its time.
    post_notice(app_, pathless, "kept", true);
    Frame three = ui_.make_frame(2.0);
    three.input.dropped_files = {DroppedFile{first}, DroppedFile{second}, DroppedFile{third}};
    ui_.run(app_, three);
    ASSERT_TRUE(app_.document.has_value());
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "1");
    EXPECT_EQ(app_.file_path, first);
    EXPECT_EQ(three.commands.title, "first.txt");
    EXPECT_EQ(app_.notice, "kept");  // the notice survives a drop with its first expiry
    EXPECT_EQ(app_.notice_time, 1.0);

    // A file that cannot be read still becomes the current one: its name goes into the title and
    // its path into file_path, with an ErrorDoc as the document.
    Frame missing = ui_.make_frame(3.0);
    missing.input.dropped_files = {DroppedFile{dir_ / "gone.txt"}};
    ui_.run(app_, missing);
    EXPECT_TRUE(std::holds_alternative<ErrorDoc>(*app_.document));
    EXPECT_EQ(missing.commands.title, "gone.txt");
    EXPECT_EQ(app_.file_path, dir_ / "gone.txt");
}

// The limit itself counts as expired: posted at 10.0, the notice is still there at 13.9 and gone
// at 14.0.
TEST_F(AppTest, NoticeLivesFourSecondsAndTicks) {
    Frame post = ui_.make_frame(10.0);
    ui_.run(app_, post);
    post_notice(app_, post, "保存しました", true);

    Frame at_3_9 = ui_.make_frame(13.9);
    ui_.run(app_, at_3_9);
    EXPECT_TRUE(app_.notice.has_value());
    // Foreground vertices show that the notice is really drawn, not just held in the state.
    EXPECT_GT(ui_.foreground_vertex_count(), 0);
    ASSERT_TRUE(at_3_9.redraw_after.has_value());
    // A visible notice asks for the next redraw itself, so it can disappear without any input.
    // Once it is gone, no redraw is asked for.
    EXPECT_DOUBLE_EQ(*at_3_9.redraw_after, NOTICE_REDRAW_SECONDS);

    Frame at_4_0 = ui_.make_frame(14.0);
    ui_.run(app_, at_4_0);
    EXPECT_FALSE(app_.notice.has_value());
    EXPECT_EQ(ui_.foreground_vertex_count(), 0);
    EXPECT_FALSE(at_4_0.redraw_after.has_value());
}

// The newer notice brings its own text, ok flag and start time. Posted at 3.0, it lasts until 7.0,
// while the first would have ended at 5.0.
TEST_F(AppTest, ASecondNoticeReplacesTheFirst) {
    Frame first = ui_.make_frame(1.0);
    post_notice(app_, first, "first", true);
    Frame second = ui_.make_frame(3.0);
    post_notice(app_, second, "second", false);
    Frame later = ui_.make_frame(6.5);  // first would be gone, second still has half a second
    ui_.run(app_, later);
    EXPECT_EQ(app_.notice, "second");
    EXPECT_FALSE(app_.notice_ok);
    Frame end = ui_.make_frame(7.0);
    ui_.run(app_, end);
    EXPECT_FALSE(app_.notice.has_value());
}

TEST_F(AppTest, ExternalOpenNeedsAFile) {
    Frame frame = frame_with_keys(1.0, {{Key::E}});
    ui_.run(app_, frame);
    EXPECT_FALSE(app_.notice.has_value());
    EXPECT_FALSE(frame.commands.close);
}

// The title comes at once; the load waits for the first frame, so the window shows first.
TEST_F(AppTest, CreateAppTitlesAndTheFirstFrameLoads) {
    struct Case {
        std::optional<fs::path> path;
        std::optional<std::string> title;
        const char* kind;
    };
    // None of these paths can be loaded, so every case with a path ends in an ErrorDoc. The root
    // and the path ending in ".." offer no usable file name and get the fallback title.
    const Case CASES[] = {
        {std::nullopt, std::nullopt, "none"},
        {dir_ / "missing.txt", "missing.txt", "error"},
        {fs::path("/"), "Brisklet", "error"},
        {dir_ / "sub" / "..", "Brisklet", "error"},
        {dir_ / "notes.txt/", "notes.txt", "error"},  // the name before a trailing separator
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.kind);
        Frame frame = ui_.make_frame(0.0);
        App app = create_app(frame, c.path);
        EXPECT_EQ(frame.commands.title, c.title);
        EXPECT_EQ(app.file_path, c.path);
        EXPECT_TRUE(app.show_status_line);
        EXPECT_FALSE(app.fullscreen);
        EXPECT_FALSE(app.document.has_value());
        EXPECT_FALSE(app.job.has_value());
        Frame first = ui_.make_frame(0.0);
        ui_.run(app, first);
        // These loads begin and end within the first frame, so no job is left over.
        EXPECT_FALSE(app.job.has_value());
        if (std::string_view(c.kind) == "none") {
            EXPECT_FALSE(app.document.has_value());
        } else {
            ASSERT_TRUE(app.document.has_value());
            EXPECT_TRUE(std::holds_alternative<ErrorDoc>(*app.document));
        }
    }
}

TEST_F(AppTest, StatusLineToggleHidesTheBox) {
    const fs::path text = write("a.txt", "abc");
    Frame frame = ui_.make_frame(0.0);
    App app = create_app(frame, text);
    // The first call also loads the document, since create_app leaves that to the first frame.
    // Both calls then draw the same text at the same time, so the difference in vertices comes
    // from the status line.
    const auto vertices = [&] {
        Frame f = ui_.make_frame(1.0);
        ui_.run(app, f);
        return ImGui::GetDrawData()->TotalVtxCount;
    };
    const int with_status = vertices();
    app.show_status_line = false;
    const int without_status = vertices();
    EXPECT_LT(without_status, with_status);
}

TEST_F(AppTest, APdfCutShortAtABrokenPageSaysSo) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    std::vector<pdf_fixture::Page> pages = pdf_fixture::a4_pages(5);
    // Index 2 is page 3 of 5, so two pages stay readable, and the notice names page 3 and the
    // range 1 to 2.
    pages[2].broken = true;
    const fs::path cut = write("cut.pdf", pdf_fixture::make_pdf(pages));
    const fs::path whole = write("whole.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(2)));
    const std::string notice =
        "3ページ目を読み込めませんでした: ページが見つからないか、壊れています (FPDF_ERR_PAGE)（全5ページ中 1〜2ページを表示）";

    Frame start = ui_.make_frame(0.0);
    App started = create_app(start, cut);
    Frame first = ui_.make_frame(0.0);
    ui_.run(started, first);
    ASSERT_TRUE(started.document.has_value());
    ASSERT_TRUE(std::holds_alternative<PdfDoc>(*started.document));
    // The sizes after the first page's come while the document shows; the frame that takes
    // in the broken one tells.
    std::get<PdfDoc>(*started.document).pages->settle_sizes(10.0);
    Frame second = ui_.make_frame(0.5);
    ui_.run(started, second);
    EXPECT_EQ(std::get<PdfDoc>(*started.document).page_count(), 2u);
    EXPECT_EQ(started.notice, notice);
    EXPECT_FALSE(started.notice_ok);

    // This file has two pages, as many as the cut one ends up showing, yet it posts nothing: the
    // notice depends on the broken page, not on the page count.
    Frame drop_whole = ui_.make_frame(1.0);
    drop_whole.input.dropped_files = {DroppedFile{whole}};
    ui_.run(app_, drop_whole);
    ASSERT_TRUE(std::holds_alternative<PdfDoc>(*app_.document));
    EXPECT_FALSE(app_.notice.has_value());

    // The same notice must come when the file arrives by a drop instead of through create_app.
    Frame drop_cut = ui_.make_frame(2.0);
    drop_cut.input.dropped_files = {DroppedFile{cut}};
    ui_.run(app_, drop_cut);
    ASSERT_TRUE(std::holds_alternative<PdfDoc>(*app_.document));
    std::get<PdfDoc>(*app_.document).pages->settle_sizes(10.0);
    Frame after_drop = ui_.make_frame(2.5);
    ui_.run(app_, after_drop);
    EXPECT_EQ(app_.notice, notice);
    EXPECT_FALSE(app_.notice_ok);
    EXPECT_GE(app_.notice_time, 2.0);  // posted by the frame that took the broken page's size in
    EXPECT_GT(ui_.foreground_vertex_count(), 0);
}

TEST_F(AppTest, ASlowToolStillShowsItsNoticeForFourSeconds) {
    // Needs ImageMagick's convert on the machine; the test stops here if the command fails.
    ASSERT_EQ(shell_command::run("convert -size 64x48 plasma:fractal -seed 3 " + shell_command::quoted(dir_ / "photo.png")), 0);
    Frame drop = ui_.make_frame(1.0);
    drop.input.dropped_files = {DroppedFile{dir_ / "photo.png"}};
    ui_.run(app_, drop);
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(*app_.document));

    // The frame starts at 10 s; by the time the compression returns the clock reads 14 s.
    double clock = 14.0;
    ui_.clock = [&] { return clock; };
    Frame save = frame_with_keys(10.0, {{Key::S}}, true);
    ui_.run(app_, save);
    ASSERT_TRUE(app_.notice.has_value());
    // The notice is timed from when it is posted, not from the start of its frame. Counted from
    // 10.0 it would already be over at 14.0; counted from 14.0 it is still drawn at 17.9 and gone
    // at 18.0.
    EXPECT_EQ(app_.notice_time, 14.0);

    Frame redraw = ui_.make_frame(17.9);
    ui_.run(app_, redraw);
    EXPECT_TRUE(app_.notice.has_value());
    EXPECT_GT(ui_.foreground_vertex_count(), 0);
    Frame expired = ui_.make_frame(18.0);
    ui_.run(app_, expired);
    EXPECT_FALSE(app_.notice.has_value());
}

// Space and Backspace in the frame update: the next and previous file of the open file's folder,
// opened as a dropped file is; at either end a notice and nothing else.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/app.h"
#include "core/texts.h"
#include "headless/headless.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class AppFolderTest : public testing::Test {
protected:
    AppFolderTest() {
        folder_.write("a.txt", "A");
        folder_.write("b.txt", "B");
        folder_.write("c.md", "# C\n");
        folder_.write("b.bin", "not shown");
    }

    // A frame at a time well after the last one, so the last notice has gone.
    Frame frame(std::vector<KeyPress> keys = {}) {
        Frame next = ui_.make_frame(time_ += 10.0);
        next.input.key_presses = std::move(keys);
        return next;
    }
    void open(const std::string& name) {
        Frame drop = frame();
        drop.input.dropped_files = {DroppedFile{folder_ / name}};
        ui_.run(app_, drop);
    }
    std::string open_name() const { return app_.file_path ? app_.file_path->filename().string() : ""; }

    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"app-folder"};
    double time_ = 0.0;
};

}  // namespace

TEST_F(AppFolderTest, SpaceAndBackspaceOpenTheNeighboursAndStopAtTheEnds) {
    open("a.txt");
    std::get<TextDoc>(*app_.document).font_size = 30.0f;
    struct Case {
        Key key;
        const char* title;  // the title the frame sets; "" for none
        const char* open;   // the file open after the frame
        std::size_t kind;   // the document's alternative
        const char* notice;
    };
    const Case CASES[] = {
        {Key::Space, "b.txt", "b.txt", 1, nullptr},
        {Key::Space, "c.md", "c.md", 2, nullptr},
        {Key::Space, "", "c.md", 2, LAST_FILE},
        {Key::Backspace, "b.txt", "b.txt", 1, nullptr},
        {Key::Backspace, "a.txt", "a.txt", 1, nullptr},
        {Key::Backspace, "", "a.txt", 1, FIRST_FILE},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.key == Key::Space ? "space to " : "backspace to ") + c.open);
        Frame press = frame({{c.key}});
        ui_.run(app_, press);
        EXPECT_EQ(press.commands.title.value_or(""), c.title);
        EXPECT_EQ(open_name(), c.open);
        EXPECT_FALSE(app_.job.has_value());
        ASSERT_TRUE(app_.document.has_value());
        EXPECT_EQ(app_.document->index(), c.kind);
        if (c.notice != nullptr) {
            EXPECT_EQ(app_.notice, c.notice);
            EXPECT_TRUE(app_.notice_ok);
        } else {
            EXPECT_FALSE(app_.notice.has_value());
        }
    }
    // Each file opened as new: the zoom of the first did not carry over to it when it came back.
    EXPECT_EQ(std::get<TextDoc>(*app_.document).font_size, 14.0f);
}

// A file gone between the listing and its load shows its error like any other, under its own
// name; the next press goes on from there.
TEST_F(AppFolderTest, AFileThatVanishesBeforeItsLoadShowsItsErrorAndTheNextPressMovesOn) {
    open("a.txt");
    app_.read_file = [](const fs::path& path, const WorkPass& pass) {
        if (path.filename() == "b.txt") fs::remove(path);
        return read_document(path, pass);
    };
    // Without a guess the read starts after the listing, which is the order this is about.
    app_.folder_guess.reset();
    Frame first = frame({{Key::Space}});
    ui_.run(app_, first);
    EXPECT_EQ(first.commands.title, "b.txt");
    ASSERT_TRUE(std::holds_alternative<ErrorDoc>(*app_.document));
    EXPECT_NE(std::get<ErrorDoc>(*app_.document).message.find("(os error "), std::string::npos);

    Frame second = frame({{Key::Space}});
    ui_.run(app_, second);
    EXPECT_EQ(second.commands.title, "c.md");
    EXPECT_TRUE(std::holds_alternative<MarkdownDoc>(*app_.document));
}

TEST_F(AppFolderTest, KeysThatDoNothing) {
    struct Case {
        const char* what;
        bool open_first;
        bool find_field_active;
    };
    const Case CASES[] = {
        {"no file open", false, false},
        {"the find field has the keyboard focus: the keys are typed into it", true, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        app_ = App{};
        if (c.open_first) open("b.txt");
        for (const Key key : {Key::Space, Key::Backspace}) {
            // As the last frame left it: the field drawn with the focus.
            app_.find_bar.open = app_.find_bar.field_active = c.find_field_active;
            Frame press = frame({{key}});
            ui_.run(app_, press);
            EXPECT_FALSE(press.commands.title.has_value());
            EXPECT_EQ(open_name(), c.open_first ? "b.txt" : "");
            EXPECT_FALSE(app_.notice.has_value());
        }
    }
}

TEST_F(AppFolderTest, AFolderThatCannotBeReadIsANoticeAndTheDocumentStays) {
    TempFolder other("app-folder-gone");
    other.write("x.txt", "X");
    Frame drop = frame();
    drop.input.dropped_files = {DroppedFile{other / "x.txt"}};
    ui_.run(app_, drop);
    fs::remove_all(other.path());

    Frame press = frame({{Key::Space}});
    ui_.run(app_, press);
    ASSERT_TRUE(app_.notice.has_value());
    EXPECT_EQ(app_.notice->rfind(FOLDER_READ_FAILED, 0), 0u) << *app_.notice;
    EXPECT_FALSE(app_.notice_ok);
    EXPECT_EQ(std::get<TextDoc>(*app_.document).text, "X");
    EXPECT_EQ(open_name(), "x.txt");
}

// The neighbours listed once a file is shown let Space start reading before the folder is
// listed afresh; the fresh listing decides, and the file the guess named is read only when it
// is the one.
TEST_F(AppFolderTest, TheFolderAsItIsNowDecidesOverTheGuess) {
    struct Case {
        const char* what;
        const char* add;     // a file written after the guess, or null
        const char* remove;  // a file removed after the guess, or null
        const char* opened;
        int guessed_reads;  // reads of the guessed file, b.txt, when known
    };
    const Case CASES[] = {
        {"the guess holds: its read is the one", nullptr, nullptr, "b.txt", 1},
        {"a file added since comes first", "a1.txt", nullptr, "a1.txt", -1},
        {"the guessed file removed since", nullptr, "b.txt", "c.md", -1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        folder_.write("b.txt", "B");
        app_ = App{};
        std::atomic<int> guessed_reads{0};
        app_.read_file = [&guessed_reads](const fs::path& path, const WorkPass& pass) {
            if (path.filename() == "b.txt") ++guessed_reads;
            return read_document(path, pass);
        };
        open("a.txt");
        ASSERT_TRUE(app_.folder_guess);
        while (!app_.folder_guess->neighbour(FolderStep::Next)) std::this_thread::yield();
        EXPECT_EQ(app_.folder_guess->neighbour(FolderStep::Next), folder_ / "b.txt");
        if (c.add != nullptr) folder_.write(c.add, "x");
        if (c.remove != nullptr) fs::remove(folder_ / c.remove);

        Frame press = frame({{Key::Space}});
        ui_.run(app_, press);
        EXPECT_EQ(press.commands.title, c.opened);
        EXPECT_EQ(open_name(), c.opened);
        EXPECT_FALSE(std::holds_alternative<ErrorDoc>(*app_.document));
        if (c.guessed_reads >= 0) {
            EXPECT_EQ(guessed_reads, c.guessed_reads);
        }
        if (c.add != nullptr) fs::remove(folder_ / c.add);
    }
}

// Ctrl+S on a big picture still decoding: the compression waits for the whole picture and
// re-encodes the full picture, never the preview; a picture that cannot be read whole ends as
// the Error document and nothing is written. The app's frames run as the window runs them,
// with the worker held by a gate until the key has been pressed.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/app.h"
#include "codec/image_decoders.h"
#include "growth_gate.h"
#include "headless/headless.h"
#include "shell_command.h"
#include "temp_folder.h"
#include "viewer/img/big_picture.h"
#include "viewer/img/image_loader.h"

namespace fs = std::filesystem;

namespace {

class GrowingPictureSaveTest : public testing::Test {
protected:
    GrowingPictureSaveTest() {
        ui_.work_seconds = 0.0;
        // A view of 80 x 60 points makes the 640 x 480 fixtures grow from an eighth-size preview.
        app_.read_file = [this](const fs::path& path, const WorkPass& pass) {
            ImageLoadOptions options;
            options.view_width = 80;
            options.view_height = 60;
            options.grow_above_pixels = 0;
            options.pause = gate_.pause();
            return document_from(read_image_document(path, pass, options));
        };
    }

    Frame frame(bool save = false) {
        Frame next = ui_.make_frame(time_ += 0.01);
        if (save) {
            next.input.key_presses = {KeyPress{Key::S}};
            next.input.ctrl = true;
        }
        return next;
    }
    void run(Frame next) { ui_.run(app_, next); }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    GrowthGate gate_;  // outlives the app and its documents
    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"growth-save"};
    double time_ = 1.0;
};

}  // namespace

TEST_F(GrowingPictureSaveTest, CtrlSWhileThePictureDecodesCompressesTheFullPicture) {
    struct Case {
        const char* name;
        bool cut;           // the file is cut short while the full decode is held
        const char* after;  // the compressed copy's name, or the Error document's message
    };
    const Case CASES[] = {
        {"photo.jpg", false, "photo_compressed.jpg"},
        {"scan.png", false, "scan_compressed.png"},
        {"photo.jpg", true, "JPEG decoding failed: the file ends before the image data does"},
    };
    big_picture::write_jpeg(folder_ / "source.jpg", 640, 480);
    // Stored without compression: the copy at deflate level 9 is always smaller.
    ASSERT_EQ(shell_command::run("convert " + shell_command::quoted(folder_ / "source.jpg") +
                                 " -define png:compression-level=0 " + shell_command::quoted(folder_ / "scan.png")),
              0);
    fs::rename(folder_ / "source.jpg", folder_ / "photo.jpg");
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.name << (c.cut ? " cut" : ""));
        gate_.reset();
        Frame drop = frame();
        drop.input.dropped_files = {DroppedFile{folder_ / c.name}};
        run(std::move(drop));
        while (!app_.document || !std::holds_alternative<ImageDoc>(*app_.document) ||
               std::get<ImageDoc>(*app_.document).path != folder_ / c.name)
            run(frame());
        const ImageDoc& shown = std::get<ImageDoc>(*app_.document);
        ASSERT_TRUE(shown.growth);
        EXPECT_EQ(shown.display_width, 640.0f);

        run(frame(true));
        EXPECT_FALSE(tool_running(app_));  // waiting for the whole picture
        ASSERT_TRUE(app_.job.has_value());
        if (c.cut) fs::resize_file(folder_ / c.name, fs::file_size(folder_ / c.name) / 2);
        gate_.open();
        while (app_.job) run(frame());

        if (c.cut) {
            ASSERT_TRUE(std::holds_alternative<ErrorDoc>(*app_.document));
            EXPECT_EQ(std::get<ErrorDoc>(*app_.document).message, c.after);
            EXPECT_EQ(folder(), (std::vector<std::string>{"photo.jpg", "scan.png"}));
            continue;
        }
        ASSERT_TRUE(app_.notice_ok) << app_.notice.value_or("");
        EXPECT_EQ(app_.notice->rfind(std::string("圧縮完了: ") + c.after + "  ", 0), 0u) << *app_.notice;
        const auto copy = decode_image_file(folder_ / c.after);
        ASSERT_TRUE(copy.ok()) << copy.error();
        EXPECT_EQ(copy.value().width, 640u);
        EXPECT_EQ(copy.value().height, 480u);
        fs::remove(folder_ / c.after);
    }
}

#pragma once
// The headless app with a file open, driven as the shell drives it between frames: poll at the
// times it asks for, and a frame whenever poll says so. Loads judge file times by a clock an
// hour ahead (every file here was written a moment ago) and count their reads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>

#include "app/app.h"
#include "headless/headless.h"
#include "shell_command.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

inline std::int64_t an_hour_from_now_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>((system_clock::now() + hours(1)).time_since_epoch()).count();
}

class AppReloadTest : public testing::Test {
protected:
    AppReloadTest() {
        app_.read_check.now_ns = an_hour_from_now_ns;
        app_.read_check.retry_pause_seconds = 0.0;
        app_.read_file = [this](const fs::path& path, const WorkPass& pass) {
            ++reads_;
            return read_document(path, pass);
        };
    }

    Frame frame_at(double time, std::vector<KeyPress> keys = {}) {
        Frame frame = ui_.make_frame(time);
        frame.input.key_presses = std::move(keys);
        return frame;
    }
    void run_at(double time, std::vector<KeyPress> keys = {}) {
        Frame frame = frame_at(time, std::move(keys));
        ui_.run(app_, frame);
    }
    void open(const fs::path& path, double time = 0.0) {
        Frame drop = frame_at(time);
        drop.input.dropped_files = {DroppedFile{path}};
        ui_.run(app_, drop);
        ASSERT_FALSE(app_.job.has_value());
    }
    // What the shell does while it waits: poll at each time it asks to be woken, and a frame
    // whenever poll says so, until `until`. How many frames that ran.
    int wait_until(double until) {
        int frames = 0;
        for (double time = next_poll_time(app_); time <= until; time = next_poll_time(app_)) {
            if (poll(app_, time)) {
                run_at(time);
                ++frames;
            }
        }
        return frames;
    }
    template <class Doc>
    Doc& shown() {
        return std::get<Doc>(*app_.document);
    }

    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"app-reload"};
    std::atomic<int> reads_{0};
};

inline void write_png(const fs::path& path, int width, int height) {
    ASSERT_EQ(shell_command::run("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " gradient:red-blue " + shell_command::quoted(path)),
              0);
}

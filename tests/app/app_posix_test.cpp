#include "app/app.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "headless/headless.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

// Links go to xdg-open, looked up on PATH.
TEST(App, ALinkThatCannotBeOpenedPostsANotice) {
    const TempFolder dir("app-link");
    HeadlessUi ui;
    // Nothing on the search path can open a link, as on a machine without xdg-utils.
    const std::optional<std::string> saved_path =
        std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
    fs::create_directories(dir.path() / "empty");
    ::setenv("PATH", (dir.path() / "empty").c_str(), 1);

    const fs::path markdown = dir.write("links.md", "[" + std::string(80, 'x') + "](https://example.com/)\n");
    Frame frame = ui.make_frame(0.0);
    App app = create_app(frame, markdown);
    ImGuiIO& io = ImGui::GetIO();
    // Hover first so the layout exists, then press on the link text.
    io.MousePos = ImVec2(100.0f, 24.0f);
    for (int i = 0; i < 3; ++i) {
        Frame hover = ui.make_frame(1.0 + i * 0.1);
        ui.run(app, hover);
    }
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    // A press that becomes a drag scrolls and opens nothing.
    const auto press_move_release = [&](double time, float move_y) {
        io.MouseDown[0] = true;
        Frame press = ui.make_frame(time);
        ui.run(app, press);
        io.MousePos.y += move_y;
        Frame move = ui.make_frame(time + 0.05);
        ui.run(app, move);
        io.MouseDown[0] = false;
        Frame release = ui.make_frame(time + 0.1);
        ui.run(app, release);
        io.MousePos.y -= move_y;
    };
    press_move_release(1.5, 40.0f);
    EXPECT_FALSE(app.notice.has_value());
    // A click (press and release in place) opens the link, and its failure is told.
    press_move_release(2.0, 0.0f);
    if (saved_path) ::setenv("PATH", saved_path->c_str(), 1);

    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(*app.notice, "リンクを開けませんでした: xdg-open: " + platform::os_error_text(ENOENT));
    EXPECT_FALSE(app.notice_ok);
    EXPECT_EQ(app.notice_time, 2.1);
}

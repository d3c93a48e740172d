#pragma once
// The CSV view driven as the window drives it: a document in a headless app, frames with the
// pointer and keys, clicks on headers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "document/document.h"
#include "headless/headless.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/status_line.h"

class CsvViewTest : public testing::Test {
protected:
    void open(const std::string& text) {
        app_.document = document_from(build_csv_document(text, text.size()));
        ASSERT_TRUE(std::holds_alternative<CsvDoc>(*app_.document));
        run();
        run();  // the second frame has the glyphs the first one noted
    }
    CsvDoc& csv() { return std::get<CsvDoc>(*app_.document); }

    void run(std::vector<KeyPress> keys = {}, float zoom = 1.0f, bool ctrl = false) {
        time_ += 0.05;
        Frame frame = ui_.make_frame(time_);
        frame.input.key_presses = std::move(keys);
        frame.input.zoom_factor = zoom;
        frame.input.ctrl = ctrl;
        ui_.run(app_, frame);
        clipboard_ = frame.commands.clipboard;
        ImGui::GetIO().MouseWheel = 0.0f;
    }
    // A key with Ctrl held; returns what the frame put on the clipboard.
    std::optional<std::string> run_ctrl(Key key) {
        run({KeyPress{key}}, 1.0f, true);
        return clipboard_;
    }

    // Press at `from`, move to `to`, release there: one frame each.
    void drag(ImVec2 from, ImVec2 to) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        run();
        io.MouseDown[0] = true;
        run();
        io.MousePos = to;
        run();
        io.MouseDown[0] = false;
        run();
    }
    void click(ImVec2 at) { drag(at, at); }

    float status_band() { return status_line_band(ui_.make_frame(time_)); }

    // The table starts at the central panel's padding.
    ImVec2 origin() const { return ImGui::GetStyle().WindowPadding; }
    float column_left(std::size_t column) {
        float x = origin().x;
        for (std::size_t i = 0; i < column; ++i) x += csv().layout.column_widths[i];
        return x;
    }
    ImVec2 header_point(std::size_t column) { return ImVec2(column_left(column) + 12.0f, origin().y + 8.0f); }

    std::vector<std::string> column_of(std::size_t column) {
        std::vector<std::string> cells;
        for (std::size_t row = 0; row < csv().row_count(); ++row) cells.emplace_back(csv().cell(row, column));
        return cells;
    }

    std::optional<std::string> clipboard_;  // what the last frame copied
    HeadlessUi ui_;
    App app_;
    double time_ = 1.0;
};

#include "viewer/csv/table_view.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "csv_view_fixture.h"
#include "document/document.h"
#include "document/load_document.h"
#include "headless/headless.h"
#include "temp_folder.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/csv/table_cells.h"
#include "viewer/csv/table_columns.h"
#include "viewer/csv/table_grid.h"
#include "viewer/status_line.h"


TEST_F(CsvViewTest, HeaderClicksSortAndReverse) {
    open("name,score,金額\nb,10,3\na,9,1\nc,100,2\n");
    click(header_point(1));
    EXPECT_EQ(csv().sort_column, 1u);
    EXPECT_TRUE(csv().sort_ascending);
    EXPECT_EQ(column_of(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(csv_header_label(csv(), 1), "score ▲");

    click(header_point(1));
    EXPECT_FALSE(csv().sort_ascending);
    EXPECT_EQ(column_of(0), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(csv_header_label(csv(), 1), "score ▼");

    click(header_point(2));  // an amount column sorts like any other
    EXPECT_EQ(csv().sort_column, 2u);
    EXPECT_TRUE(csv().sort_ascending);
    EXPECT_EQ(column_of(0), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(csv_header_label(csv(), 1), "score");
}

TEST_F(CsvViewTest, ClickOnTheBodyDoesNotSort) {
    open("k\n2\n1\n");
    click(ImVec2(origin().x + 12.0f, origin().y + 40.0f));
    EXPECT_FALSE(csv().sort_column.has_value());
    EXPECT_EQ(column_of(0), (std::vector<std::string>{"2", "1"}));
}

TEST_F(CsvViewTest, FontSizeLimitsAndRowHeight) {
    open("a\n1\n");
    const float body_at_14 = csv().layout.body_height;
    run({}, 100.0f);
    EXPECT_EQ(csv().font_size, 72.0f);
    EXPECT_NEAR(csv().layout.body_height, body_at_14 + 1.6f * 14.0f - 1.6f * 72.0f, 0.01f);
    run({}, 1e-4f);
    EXPECT_EQ(csv().font_size, 6.0f);
    run({}, 1.5f);
    EXPECT_EQ(csv().font_size, 9.0f);
    run({{Key::F}});
    EXPECT_EQ(csv().font_size, 14.0f);
    EXPECT_NEAR(csv().layout.body_height, body_at_14, 0.01f);
}

TEST_F(CsvViewTest, StatusText) {
    open("a,b\n1,2,3\n4\n");
    EXPECT_EQ(csv_status_text(csv()), "2行  3列  14pt  12 B");
    csv().font_size = 10.5f;  // the tie goes to the even digit
    EXPECT_EQ(csv_status_text(csv()), "2行  3列  10pt  12 B");
    open("見出し\n");
    EXPECT_EQ(csv_status_text(csv()), "0行  1列  14pt  10 B");
}

TEST_F(CsvViewTest, ThreeMillionRowsScrollToTheLastRowExactly) {
    std::string text = "n\n";
    const std::size_t rows = 3'000'000;
    for (std::size_t i = 0; i < rows; ++i) text += std::to_string(i) + '\n';
    open(text);
    EXPECT_EQ(csv().layout.first_shown_row, 0u);

    run({{Key::End}});
    const CsvTableLayout& layout = csv().layout;
    EXPECT_EQ(layout.first_shown_row + layout.shown_row_count, rows);
    EXPECT_NEAR(layout.last_row_bottom, layout.body_height, 0.01f);
    EXPECT_EQ(csv().cell(rows - 1, 0), "2999999");

    ImGui::GetIO().MouseWheel = 1.0f;  // one notch up, with the pointer over the table
    ImGui::GetIO().MousePos = ImVec2(origin().x + 20.0f, origin().y + 100.0f);
    run();
    run();
    EXPECT_LT(layout.first_shown_row + layout.shown_row_count, rows);

    run({{Key::Home}});
    EXPECT_EQ(layout.first_shown_row, 0u);

    // Dragging the scroll bar's grab past the bottom lands on the last row too.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float bar_x = display.x - origin().x - ImGui::GetStyle().ScrollbarSize * 0.5f;
    drag(ImVec2(bar_x, origin().y + 40.0f), ImVec2(bar_x, display.y + 400.0f));
    EXPECT_EQ(layout.first_shown_row + layout.shown_row_count, rows);
    EXPECT_NEAR(layout.last_row_bottom, layout.body_height, 0.01f);
}

TEST_F(CsvViewTest, ManyColumnsShowTheFirstOnesAndStillSort) {
    std::string header, first, second;
    for (int column = 0; column < 300; ++column) {
        header += (column ? ",c" : "c") + std::to_string(column);
        first += (column ? "," : "") + std::to_string(column % 3 == 2 ? 5 : column);
        second += (column ? "," : "") + std::to_string(column % 3 == 2 ? 1 : column);
    }
    open(header + "\n" + first + "\n" + second + "\n");
    const CsvTableLayout& layout = csv().layout;
    EXPECT_GT(layout.shown_column_count, 3u);
    EXPECT_LT(layout.shown_column_count, 300u);
    for (std::size_t column = 0; column < layout.shown_column_count; ++column) EXPECT_GE(layout.column_widths[column], 50.0f);
    click(header_point(2));
    EXPECT_EQ(csv().sort_column, 2u);
    EXPECT_EQ(column_of(2), (std::vector<std::string>{"1", "5"}));

    std::string wide = "x";
    for (int column = 1; column < 100'000; ++column) wide += ",x";
    open(wide + "\n");
    EXPECT_LT(csv().layout.shown_column_count, 100u);
}

TEST_F(CsvViewTest, DraggingABorderResizesDownToTheMinimum) {
    open("name,value\nabc,1\n");
    const float width = csv().layout.column_widths[0];
    const float border = column_left(1);
    drag(ImVec2(border, origin().y + 30.0f), ImVec2(border + 40.0f, origin().y + 30.0f));
    EXPECT_NEAR(csv().layout.column_widths[0], width + 40.0f, 0.01f);
    EXPECT_FALSE(csv().sort_column.has_value());
    const float wider = column_left(1);
    drag(ImVec2(wider, origin().y + 5.0f), ImVec2(wider - 1000.0f, origin().y + 5.0f));
    EXPECT_EQ(csv().layout.column_widths[0], 50.0f);
}

// The body follows a drag that starts on it, row for row; a press on a header or a column
// border keeps its own meaning and scrolls nothing.
TEST_F(CsvViewTest, DraggingTheBodyScrollsItsRows) {
    std::string text = "name,value\n";
    for (int i = 0; i < 200; ++i) text += "row" + std::to_string(i) + "," + std::to_string(i) + "\n";
    open(text);
    const float body_y = origin().y + 300.0f;  // ImGui keeps the pointer on whole pixels: 224 of them are 10 rows of 22.4

    drag(ImVec2(origin().x + 20.0f, body_y), ImVec2(origin().x + 20.0f, body_y - 224.0f));
    EXPECT_NEAR(csv().layout.scroll.position, 10.0, 1e-4);
    drag(ImVec2(origin().x + 20.0f, body_y), ImVec2(origin().x + 20.0f, body_y + 112.0f));
    EXPECT_NEAR(csv().layout.scroll.position, 5.0, 1e-4);

    drag(ImVec2(origin().x + 20.0f, body_y), ImVec2(origin().x + 22.0f, body_y + 2.0f));
    EXPECT_NEAR(csv().layout.scroll.position, 5.0, 1e-4) << "a press that stays within the threshold is a click";

    drag(header_point(0), ImVec2(header_point(0).x, header_point(0).y + 200.0f));
    EXPECT_NEAR(csv().layout.scroll.position, 5.0, 1e-4) << "a drag from the header";
    EXPECT_FALSE(csv().sort_column.has_value()) << "released away from the header: no click";

    const float width = csv().layout.column_widths[0];
    const float border = column_left(1);
    drag(ImVec2(border, body_y), ImVec2(border + 30.0f, body_y - 100.0f));
    EXPECT_NEAR(csv().layout.scroll.position, 5.0, 1e-4) << "a drag from a column border";
    EXPECT_NEAR(csv().layout.column_widths[0], width + 30.0f, 0.01f);

    click(header_point(1));
    EXPECT_EQ(csv().sort_column, 1u) << "a header click still sorts";
}

// While the rows overflow it, the body is at least 200 points high, as much of it as the
// window has room for above the status line shown; rows that fit take no more than they need.
TEST_F(CsvViewTest, ScrolledBodyIsAtLeast200PointsHigh) {
    const float row = 1.6f * 14.0f;
    ImGui::GetIO().DisplaySize = ImVec2(900.0f, 150.0f);
    const float available = 150.0f - 2.0f * origin().y - row - status_band();
    struct Case {
        const char* name;
        int rows;
        float expected;
    };
    const Case CASES[] = {
        {"many rows", 100, 200.0f},
        {"rows that fit", 3, available},
        {"a little more than fits", 5, 5.0f * row},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::string text = "n\n";
        for (int i = 0; i < c.rows; ++i) text += std::to_string(i) + "\n";
        open(text);
        EXPECT_NEAR(csv().layout.body_height, c.expected, 0.01f);
        run({{Key::End}});
        EXPECT_NEAR(csv().layout.last_row_bottom, std::min(c.expected, static_cast<float>(c.rows) * row), 0.01f)
            << "the last row ends at the body's bottom";
    }
    ImGui::GetIO().DisplaySize = ImVec2(900.0f, 700.0f);
    open("n\n1\n2\n");
    EXPECT_NEAR(csv().layout.body_height, 700.0f - 2.0f * origin().y - row - status_band(), 0.01f);
    app_.show_status_line = false;
    run();
    EXPECT_NEAR(csv().layout.body_height, 700.0f - 2.0f * origin().y - row, 0.01f) << "no status line: down to the bottom";
}

// Columns start as wide as their contents while the table has room to their right; only a
// column wider than the whole view starts at the view's width.
TEST_F(CsvViewTest, StartingWidthsFollowTheContents) {
    const float view = 900.0f - 2.0f * origin().x;
    const std::string description(70, 'd');
    open("id,description,amount\n1," + description + ",10\n");
    const float described = csv().layout.column_widths[1];
    EXPECT_GT(described, 0.5f * view) << "not cut at half the table";
    EXPECT_LE(column_left(2) + csv().layout.column_widths[2], origin().x + view) << "every column fits";

    open("id,description\n1," + std::string(1000, 'd') + "\n");
    EXPECT_EQ(csv().layout.column_widths[1], view) << "wider than the view: the view's width";
}

// A table wider than the view scrolls sideways by Shift+wheel, the horizontal wheel, a drag
// of the body (both ways at once) and the bar below the body, which reaches the last column.
// The narrow first column stays pinned at the left; the header moves with the body.
TEST_F(CsvViewTest, ColumnsScrollSidewaysUnderAPinnedFirstColumn) {
    std::string text = "id";
    for (int column = 1; column < 200; ++column) text += ",column" + std::to_string(column);
    text += "\n";
    for (int row = 0; row < 100; ++row) {
        text += std::to_string(row);
        for (int column = 1; column < 200; ++column) text += "," + std::to_string(row * 1000 + column);
        text += "\n";
    }
    open(text);
    const CsvTableLayout& layout = csv().layout;
    EXPECT_TRUE(layout.first_column_pinned);
    EXPECT_LT(layout.shown_column_count, 30u);
    for (const float width : layout.column_widths) EXPECT_GT(width, 0.0f) << "every column sized in the first frames";

    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 body(origin().x + 300.0f, origin().y + 300.0f);
    io.MousePos = body;
    io.KeyShift = true;
    io.MouseWheel = -1.0f;
    run();
    io.KeyShift = false;
    EXPECT_GT(layout.sideways.position, 0.0) << "Shift+wheel";
    EXPECT_EQ(layout.scroll.position, 0.0) << "scrolls no row";
    const double after_shift_wheel = layout.sideways.position;
    io.MouseWheelH = -1.0f;
    run();
    io.MouseWheelH = 0.0f;
    EXPECT_GT(layout.sideways.position, after_shift_wheel) << "horizontal wheel";
    EXPECT_GT(layout.first_shown_column, 1u);

    const double before_drag = layout.sideways.position;
    drag(body, ImVec2(body.x - 300.0f, body.y - 224.0f));
    EXPECT_NEAR(layout.sideways.position, before_drag + 300.0, 1e-3);
    EXPECT_NEAR(layout.scroll.position, 10.0, 1e-4);

    const float bar_y = origin().y + 1.6f * 14.0f + layout.body_height + ImGui::GetStyle().ScrollbarSize * 0.5f;
    drag(ImVec2(origin().x + 10.0f, bar_y), ImVec2(io.DisplaySize.x + 400.0f, bar_y));
    EXPECT_TRUE(layout.first_column_pinned);
    EXPECT_EQ(layout.first_shown_column + layout.shown_column_count - 2, 199u) << "the last column shows";
    EXPECT_LE(layout.columns_right, io.DisplaySize.x - origin().x) << "whole";
    EXPECT_NEAR(layout.scroll.position, 10.0, 1e-4) << "the rows stay";

    click(ImVec2(layout.columns_right - 10.0f, origin().y + 8.0f));
    EXPECT_EQ(csv().sort_column, 199u) << "the header scrolled with the body";
}

// Zooming scales the columns with their text, so zooming out shows more of them.
TEST_F(CsvViewTest, ColumnWidthsFollowTheZoom) {
    open("name,description\nalpha,a longer description\n");
    const std::vector<float> at_14 = csv().layout.column_widths;
    run({}, 2.0f);
    ASSERT_EQ(csv().font_size, 28.0f);
    for (std::size_t column = 0; column < at_14.size(); ++column) EXPECT_FLOAT_EQ(csv().layout.column_widths[column], 2.0f * at_14[column]);
    run({{Key::F}});
    for (std::size_t column = 0; column < at_14.size(); ++column) EXPECT_FLOAT_EQ(csv().layout.column_widths[column], at_14[column]);
}

// Starting widths come from rows across the whole file, not the first screen: the widest
// value of a column of growing numbers is its last.
TEST_F(CsvViewTest, StartingWidthsSampleTheWholeFile) {
    open("n\n99999\n");
    const float widest = csv().layout.column_widths[0];
    std::string text = "n\n";
    for (int i = 1; i <= 99'999; ++i) text += std::to_string(i) + "\n";
    open(text);
    EXPECT_GE(csv().layout.column_widths[0], widest);
}

TEST(CsvWidthSample, FirstLastAndSpreadRows) {
    for (const std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{256}, std::size_t{257}, std::size_t{1'000'000}}) {
        SCOPED_TRACE(rows);
        const std::vector<std::size_t> sample = width_sample_rows(rows);
        EXPECT_EQ(sample.size(), std::min<std::size_t>(rows, 256));
        EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
        EXPECT_EQ(std::adjacent_find(sample.begin(), sample.end()), sample.end()) << "no row twice";
        if (rows == 0) continue;
        EXPECT_EQ(sample.front(), 0u);
        EXPECT_EQ(sample.back(), rows - 1);
    }
    const std::vector<std::size_t> sample = width_sample_rows(1'000'000);
    EXPECT_TRUE(std::any_of(sample.begin(), sample.end(), [](std::size_t row) { return row > 400'000 && row < 600'000; })) << "the middle too";
}

// A double click on a column border fits the column to its contents again.
TEST_F(CsvViewTest, DoubleClickOnABorderFitsTheColumn) {
    open("name,value\nabcdefghijklmnop,1\n");
    const float fitted = csv().layout.column_widths[0];
    const float border = column_left(1);
    drag(ImVec2(border, origin().y + 30.0f), ImVec2(border - 60.0f, origin().y + 30.0f));
    ASSERT_NEAR(csv().layout.column_widths[0], fitted - 60.0f, 0.01f);
    const ImVec2 narrowed(column_left(1), origin().y + 30.0f);
    click(narrowed);
    click(narrowed);
    EXPECT_FLOAT_EQ(csv().layout.column_widths[0], fitted);
}

// Resting the pointer on a cut cell shows its whole text in a tooltip; a cell that fits has none.
TEST_F(CsvViewTest, ACutCellShowsItsWholeTextOnHover) {
    open("id,description,after\n1," + std::string(300, 'd') + ",x\n2,short,y\n");
    ImGuiIO& io = ImGui::GetIO();
    const float row = 1.6f * 14.0f;
    io.MousePos = ImVec2(column_left(1) + 40.0f, origin().y + row * 1.5f);
    for (int i = 0; i < 10; ++i) run();
    ASSERT_TRUE(csv().layout.hovered_cut_cell.has_value());
    EXPECT_EQ(*csv().layout.hovered_cut_cell, (TableCellRef{0, 1}));
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->WasActive);

    io.MousePos.y += row;
    run();
    EXPECT_FALSE(csv().layout.hovered_cut_cell.has_value()) << "\"short\" fits";
    EXPECT_EQ(cell_tooltip_text("a\r\nb\tc"), "a\nb c");
}

TEST_F(CsvViewTest, HostileInputShowsWithoutTrouble) {
    using namespace std::string_literals;
    const std::string huge_field = "\"" + std::string(8'000'000, 'x') + "\n,\"\"\"";
    const std::string cases[] = {
        huge_field,
        "a\0b,c\n\0,\0\0\n"s,
        "\"",
        "a\r\nb\rc\n\"d\re\"\r\n",
        "金額\n" + std::string(200, '9') + "\n1e999\n-0.0000000000000000000001\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        app_.document = document_from(build_csv_document(text, text.size()));
        run();
        run();
        if (const auto* csv = std::get_if<CsvDoc>(&*app_.document)) {
            EXPECT_GE(csv->layout.shown_column_count, 1u);
            EXPECT_LE(csv->layout.column_widths[0], ImGui::GetIO().DisplaySize.x);
            EXPECT_LE(csv_header_label(*csv, 0).size(), 16u * 1024u);  // a huge header is never copied whole
        }
    }
}

// A body cell of a letter and thousands of zero-width characters, in a text column and in a
// money column (drawn from the right), draws the same as one with fewer: only what fits and a
// bounded tail of them.
TEST_F(CsvViewTest, ZeroWidthRunsInBodyCellsDrawABoundedTail) {
    struct Case {
        const char* name;
        std::string piece;
    };
    const Case CASES[] = {
        {"combining marks", "\xCC\x81"},
        {"zero width spaces", "\xE2\x80\x8B"},
    };
    const auto table_vertices = [&](const std::string& piece, int times) {
        std::string cell = "a";
        for (int i = 0; i < times; ++i) cell += piece;
        open("name,金額\n" + cell + "," + cell + "\nb,1\n");
        run();
        return ImGui::GetDrawData()->TotalVtxCount;
    };
    app_.show_status_line = false;  // it shows the file's size, which differs
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        table_vertices(c.piece, 2'000);  // bakes the glyphs, so the next tables size their columns alike
        const int some = table_vertices(c.piece, 2'000);
        EXPECT_EQ(table_vertices(c.piece, 6'000), some);
        EXPECT_EQ(csv().layout.shown_row_count, 2u);
    }
}

TEST(CsvLoad, ByteOrderMarkAloneIsAnEmptyTable) {
    const TempFolder folder("bom");
    RecordingTextureStore textures;
    const Document document = load_document(folder.write("bom.csv", "\xEF\xBB\xBF"), textures);
    ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
    EXPECT_EQ(std::get<ErrorDoc>(document).message, "空のCSVファイルです");
}

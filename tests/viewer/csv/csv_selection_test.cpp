/*
 * Checks which cells a selection covers and what text it copies. The first test asks for the text
 * directly, on tables built from a string; the others drive the view through headless frames with
 * clicks, keys and searches, then read the selection, the clipboard and the layout. Selections
 * count the header as row 0, while the points clicked count body rows from 0, so the two differ by
 * one.
 */
#include "viewer/csv/csv_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "csv_view_fixture.h"
#include "viewer/csv/row_sort.h"
#include "viewer/csv/table_cells.h"

namespace {

CsvDoc table_of(const std::string& text) {
    auto table = build_csv_document(text, text.size());
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(table) << table.error();
    return std::move(table).value();
}

TEST(CsvSelection, CopiedCellsAreTabSeparatedAndQuotedAsSpreadsheetsReadThem) {
    // The fourth record has one field where the others have three, which shows how missing cells
    // are copied.
    const std::string TEXT =
        "name,note,n\n"
        "plain,\"two\nlines\",1\n"
        "\"say \"\"hi\"\"\",\"a\tb\",2\n"
        "short\n"
        "日本語,\"cr\rhere\",3\n";
    struct Case {
        const char* name;
        CsvSelection selection;
        bool sorted;  // by column 2, descending, first
        std::string copied;
    };
    // Cells are joined by tabs and rows by line feeds, with none at the end. The rectangle from
    // {3, 2} to {2, 0} covers rows 2 and 3 in full, and the short row gets two empty cells:
    // "short\t\t". Under the descending sort, rows 1 to 3 are the rows as shown, so column 2 reads
    // 3, 2, 1.
    const Case CASES[] = {
        {"one plain cell", single_cell({1, 0}), false, "plain"},
        {"a line break is quoted", single_cell({1, 1}), false, "\"two\nlines\""},
        {"inner quotes are doubled", single_cell({2, 0}), false, "\"say \"\"hi\"\"\""},
        {"a tab is quoted", single_cell({2, 1}), false, "\"a\tb\""},
        {"a carriage return is quoted", single_cell({4, 1}), false, "\"cr\rhere\""},
        {"a rectangle, either corner first", CsvSelection{CsvCell{3, 2}, CsvCell{2, 0}}, false,
         "\"say \"\"hi\"\"\"\t\"a\tb\"\t2\nshort\t\t"},
        {"with the header", CsvSelection{CsvCell{0, 0}, CsvCell{1, 0}}, false, "name\nplain"},
        {"past the table's end, clamped", CsvSelection{CsvCell{4, 2}, CsvCell{99, 99}}, false, "3"},
        {"the whole table", whole_table(table_of(TEXT)), false,
         "name\tnote\tn\nplain\t\"two\nlines\"\t1\n\"say \"\"hi\"\"\"\t\"a\tb\"\t2\nshort\t\t\n日本語\t\"cr\rhere\"\t3"},
        {"rows in shown order", CsvSelection{CsvCell{1, 2}, CsvCell{3, 2}}, true, "3\n2\n1"},
        {"nothing selected", CsvSelection{}, false, ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that one case's sort does not reach the next.
        CsvDoc csv = table_of(TEXT);
        if (c.sorted) sort_rows(csv, 2, false);
        EXPECT_EQ(csv_selected_text(csv, c.selection), c.copied);
    }
}

class CsvSelectionView : public CsvViewTest {
protected:
    float row_height() { return csv().font_size * ROW_HEIGHT_PER_POINT; }
    // Inside body row `row` (0: the first below the header) of `column`.
    ImVec2 cell_point(std::size_t row, std::size_t column) {
        // The header takes the first row's height, so the middle of body row 0 is 1.5 rows down:
        // 33.6 points at a row height of 22.4. This holds only while the table is not scrolled.
        return ImVec2(column_left(column) + 12.0f, origin().y + row_height() * (static_cast<float>(row) + 1.5f));
    }
    void shift_click(ImVec2 at) {
        // Shift stays down through all the frames of the click and is let go afterwards, as the
        // input state is shared with later clicks.
        ImGui::GetIO().KeyShift = true;
        click(at);
        ImGui::GetIO().KeyShift = false;
    }
    void search(const std::string& query) {
        app_.find_bar.open = true;
        app_.find_bar.query = query;
        ++app_.find_bar.generation;
        run();
        run();
    }
};

TEST_F(CsvSelectionView, ClicksSelectCellsAndShiftClicksStretchThem) {
    open("a,b,c\n1,2,3\n4,5,6\n7,8,9\n");
    click(cell_point(1, 1));
    EXPECT_EQ(csv().selection, single_cell({2, 1}));
    EXPECT_EQ(run_ctrl(Key::C), "5");
    shift_click(cell_point(2, 2));
    EXPECT_EQ(run_ctrl(Key::C), "5\t6\n8\t9");
    shift_click(cell_point(0, 0));  // the anchor stays: the rectangle turns round it
    EXPECT_EQ(run_ctrl(Key::C), "1\t2\n4\t5");
    // Column 0 is already in ascending order, so the sort moves no row and the copy of the whole
    // table below keeps the order of the text.
    click(header_point(0));  // a header click sorts and leaves the selection
    EXPECT_EQ(csv().sort_column, std::optional<std::size_t>(0));
    EXPECT_EQ(run_ctrl(Key::A), std::nullopt);
    EXPECT_EQ(run_ctrl(Key::C), "a\tb\tc\n1\t2\t3\n4\t5\t6\n7\t8\t9");
}

TEST_F(CsvSelectionView, TheCurrentMatchIsScrolledIntoSightAndSelected) {
    std::string text;
    for (int column = 0; column < 40; ++column) text += (column ? ",head" : "head") + std::to_string(column);
    text += '\n';
    for (int row = 0; row < 500; ++row) {
        // Each cell's text names its own place, so a query tells which cell must be found. Body
        // row 400 is row 401 of a match.
        for (int column = 0; column < 40; ++column)
            text += (column ? ",r" : "r") + std::to_string(row) + "c" + std::to_string(column);
        text += '\n';
    }
    struct Case {
        const char* query;
        std::uint64_t row;  // as CsvMatch::row
        std::size_t column;
    };
    // The table is opened once, so each search starts from where the last one scrolled: far down
    // and right, then back to the top left. The text r450c1 also begins r450c10 to r450c19; the
    // match expected is the first, in column 1.
    const Case CASES[] = {{"r400c39", 401, 39}, {"r3c0", 4, 0}, {"head20", 0, 20}, {"r450c1", 451, 1}};
    open(text);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.query);
        search(c.query);
        ASSERT_NE(csv().find.results.current(), nullptr);
        EXPECT_EQ(csv().selection, single_cell({c.row, c.column}));
        const CsvTableLayout& layout = csv().layout;
        // The header has no body row, and subtracting 1 from its unsigned 0 would wrap round.
        if (c.row > 0) {
            // The whole row shows: not above the top, not cut at the bottom.
            const auto row = static_cast<double>(c.row - 1);
            EXPECT_GE(row, layout.scroll.position);
            // The position counts rows: at 390, the bottom of row 400 lies (401 - 390) * 22.4 =
            // 246.4 points down the body.
            EXPECT_LE((row + 1.0 - layout.scroll.position) * row_height(), layout.body_height + 0.01);
        }
        if (c.column > 0) {
            EXPECT_GE(c.column, layout.first_shown_column);
            // The shown count includes the pinned first column, so the last column in sight is
            // first + count - 2.
            EXPECT_LT(c.column, layout.first_shown_column + layout.shown_column_count - 1);
        }
        EXPECT_EQ(run_ctrl(Key::C), c.query);
    }
    // Already in sight: the next match does not move the table.
    search("c39");
    // Every match of c39 is in column 39, so stepping to another needs no sideways move. The
    // positions are compared exactly, as even a slight shift would be a move.
    const double rows_at = csv().layout.scroll.position;
    const double sideways_at = csv().layout.sideways.position;
    app_.find_bar.step = FindStep::Next;
    run();
    run();
    EXPECT_EQ(csv().layout.scroll.position, rows_at);
    EXPECT_EQ(csv().layout.sideways.position, sideways_at);
}

}  // namespace

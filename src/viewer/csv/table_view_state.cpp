#include "viewer/csv/table_view_state.h"

#include "viewer/csv/row_sort.h"

void keep_csv_view(const CsvDoc& old, CsvDoc& reloaded) {
    reloaded.font_size = old.font_size;
    reloaded.layout.scroll.position = old.layout.scroll.position;
    reloaded.layout.sideways.position = old.layout.sideways.position;
    reloaded.layout.first_column_pinned = old.layout.first_column_pinned;
    if (old.sort_column && *old.sort_column < reloaded.column_count) {
        reloaded.sort_column = old.sort_column;
        reloaded.sort_ascending = old.sort_ascending;
        sort_rows(reloaded, *old.sort_column, old.sort_ascending);
    }
}

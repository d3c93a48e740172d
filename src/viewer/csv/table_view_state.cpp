#include "viewer/csv/table_view_state.h"

#include "viewer/csv/csv_sorting.h"

void keep_csv_view(const CsvDoc& old, CsvDoc& reloaded) {
    reloaded.font_size = old.font_size;
    reloaded.layout.scroll.position = old.layout.scroll.position;
    reloaded.layout.sideways.position = old.layout.sideways.position;
    reloaded.layout.first_column_pinned = old.layout.first_column_pinned;
    if (old.sort_column && *old.sort_column < reloaded.column_count) {
        reloaded.sort_column = old.sort_column;
        reloaded.sort_ascending = old.sort_ascending;
        // Sorted as a header click would be: a table still being read waits to be whole.
        request_sort(reloaded, SortRequest{*old.sort_column, old.sort_ascending});
    }
}

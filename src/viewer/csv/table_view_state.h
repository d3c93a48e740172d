#pragma once

#include "viewer/csv/csv_doc.h"

// A reload keeps the font size, the scroll position both ways, the pinned first column and
// the sort: the new rows are sorted by the same column the same way, unless the file no longer
// has that column (then they stay in file order).
void keep_csv_view(const CsvDoc& old, CsvDoc& reloaded);

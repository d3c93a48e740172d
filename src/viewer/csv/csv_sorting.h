#pragma once
// Header clicks' sorts, run so that the window never waits for them: a small table is sorted
// at once, within the frame of the click; a large one on a worker thread, its new order shown
// once it is done. While the file is still being read, a sort waits for the whole table.

#include <cstddef>

#include "viewer/csv/csv_doc.h"

// Tables of more rows than this sort on a worker thread (a few tens of milliseconds of work).
inline constexpr std::size_t SORT_IN_FRAME_ROWS = 50'000;

// Asks for the sort a header click chose (after the sorts asked for before it).
void request_sort(CsvDoc& csv, SortRequest request);

struct SortAdvance {
    bool reordered = false;  // the shown order changed (the frame drawn so far shows the old one)
    bool busy = false;       // some sort still waits or runs: frames must keep coming to show its end
};

// Starts what waits and takes in what has finished, as far as the table allows.
SortAdvance advance_sorts(CsvDoc& csv);

// True while a sort is on its worker thread.
inline bool sort_running(const CsvDoc& csv) { return csv.sorting.running != nullptr; }

#pragma once

#include <cstddef>
#include <optional>

#include "core/offset_list.h"
#include "core/work_signal.h"
#include "viewer/csv/csv_doc.h"

// The shown order of the rows of `records` (every record after the header) once the order
// `before` (per shown row, its index in file order; empty: file order) is sorted by `column`,
// stably, in the order of compare_cells. Each row's key (trimmed cell, its number if it reads
// as one, its first bytes) is computed once; the rows are then merge-sorted on those keys,
// which stays a permutation even for a column whose cells compare cyclically. Reads nothing
// but its arguments, so it may run on a worker thread; none once `signal` asks it to stop.
std::optional<OffsetList> sorted_row_order(const CsvRecords& records, const OffsetList& before, std::size_t column,
                                           bool ascending, const WorkSignal* signal = nullptr);

// Reorders the shown rows of `csv` by `column` now (see sorted_row_order).
void sort_rows(CsvDoc& csv, std::size_t column, bool ascending);

#pragma once

#include <cstddef>

#include "viewer/csv/csv_doc.h"

// Reorders the shown rows of `csv` by `column`, stably, in the order of compare_cells. Each
// row's key (trimmed cell, its number if it reads as one, its first bytes) is computed once
// per sort; the rows are then merge-sorted on those keys, which stays a permutation even
// for a column whose cells compare cyclically.
void sort_rows(CsvDoc& csv, std::size_t column, bool ascending);

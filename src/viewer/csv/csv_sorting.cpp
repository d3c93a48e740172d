/*
 * Queues sorts and carries them out one after another, in the frame or on a worker. Each sort
 * breaks ties by the order the previous one left, so they must not overlap or swap places.
 * Repeated calls to advance_sorts collect a finished order and then start what waits.
 */
#include "viewer/csv/csv_sorting.h"

#include <algorithm>
#include <utility>

#include "viewer/csv/row_sort.h"

void request_sort(CsvDoc& csv, SortRequest request) {
    // A newer request replaces a waiting one for its column and goes last: A, B, then A again
    // leaves B, A.
    std::erase_if(csv.sorting.waiting, [&](const SortRequest& waiting) { return waiting.column == request.column; });
    csv.sorting.waiting.push_back(request);
}

SortAdvance advance_sorts(CsvDoc& csv) {
    CsvSorting& sorting = csv.sorting;
    SortAdvance advance;
    if (sorting.running) {
        if (!sorting.running->finished()) return SortAdvance{false, true};
        std::optional<std::optional<OffsetList>> order = sorting.running->take();
        sorting.running.reset();
        // A cancelled sort yields no order, so the shown one stays.
        if (order && *order) {
            csv.row_order = std::move(**order);
            advance.reordered = true;
            ++csv.order_stamp;
        }
    }
    while (!sorting.waiting.empty() && !csv.growing()) {
        const SortRequest next = sorting.waiting.front();
        sorting.waiting.erase(sorting.waiting.begin());
        if (csv.row_count() <= SORT_IN_FRAME_ROWS) {
            sort_rows(csv, next.column, next.ascending);
            advance.reordered = true;
            ++csv.order_stamp;
            continue;
        }
        // The worker gets the chunks (shared, never changed) and the order it starts from.
        sorting.running = std::make_unique<BackgroundTask<std::optional<OffsetList>>>(
            [records = csv.records, before = csv.row_order, next](WorkSignal& signal) {
                return sorted_row_order(records, before, next.column, next.ascending, &signal);
            });
        // Later requests wait, as they must start from this sort's result.
        break;
    }
    advance.busy = sorting.busy();
    return advance;
}

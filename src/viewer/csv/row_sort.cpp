#include "viewer/csv/row_sort.h"

#include "core/utf8.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "viewer/csv/cell_text.h"

namespace {

// 32 bytes with 32-bit indices: two of these per row are the sort's whole extra memory.
template <class Index>
struct SortKey {
    double number = 0.0;     // NaN when the trimmed cell is no finite number
    std::uint64_t head = 0;  // bytes 0 to 7 of the trimmed cell, big-endian, zero-padded
    std::uint64_t tail = 0;  // bytes 8 to 14, then the length capped at LONG_TEXT
    Index row = 0;           // index among the rows in file order
    Index position = 0;      // shown position before this sort
};

constexpr std::size_t KEY_BYTES = 15;
constexpr std::size_t LONG_TEXT = KEY_BYTES + 1;

std::uint64_t big_endian_bytes(std::string_view text, std::size_t from, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = (value << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return value;
}

template <class Index>
SortKey<Index> make_key(std::string_view cell, std::size_t row) {
    const std::string_view trimmed = utf8::trim_white_space(cell);
    SortKey<Index> key;
    key.number = read_finite_number(trimmed).value_or(std::numeric_limits<double>::quiet_NaN());
    key.head = big_endian_bytes(trimmed, 0, 8);
    key.tail = (big_endian_bytes(trimmed, 8, 7) << 8) | std::min(trimmed.size(), LONG_TEXT);
    key.row = static_cast<Index>(row);
    return key;
}

// The order of compare_cells (ascending) on the cells the keys were made from. Zero padding
// cannot make two different prefixes disagree with byte order; with equal first 15 bytes the
// shorter text is a prefix of the other, so only two longer texts are read again.
template <class Index>
int compare_cells_by_key(const SortKey<Index>& a, const SortKey<Index>& b, const CsvRecords& records, std::size_t column) {
    if (!std::isnan(a.number) && !std::isnan(b.number)) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
    if ((a.tail & 0xFF) < LONG_TEXT) return 0;
    const std::string_view ta = utf8::trim_white_space(records.field(1 + static_cast<std::size_t>(a.row), column));
    const std::string_view tb = utf8::trim_white_space(records.field(1 + static_cast<std::size_t>(b.row), column));
    return ta.substr(KEY_BYTES).compare(tb.substr(KEY_BYTES));
}

bool stopped(const WorkSignal* signal) { return signal != nullptr && signal->cancelled(); }

// Bottom-up merge sort: insertion-sorted runs, then merges. Every step is bounded by indices,
// not by what the comparison answers, so no ordering however inconsistent (a column mixing
// numbers with texts that start with digits compares cyclically) can lose or duplicate a row.
// False once `signal` asks it to stop (it looks between merges: a few milliseconds apart).
template <class Key, class Less>
bool merge_sort(std::vector<Key>& keys, Less less, const WorkSignal* signal) {
    constexpr std::size_t RUN = 16;
    const std::size_t count = keys.size();
    for (std::size_t start = 0; start < count; start += RUN) {
        const std::size_t end = std::min(start + RUN, count);
        for (std::size_t i = start + 1; i < end; ++i) {
            Key moving = keys[i];
            std::size_t j = i;
            while (j > start && less(moving, keys[j - 1])) {
                keys[j] = keys[j - 1];
                --j;
            }
            keys[j] = moving;
        }
    }
    if (count <= RUN) return true;
    std::vector<Key> buffer(count);
    std::vector<Key>* from = &keys;
    std::vector<Key>* to = &buffer;
    for (std::size_t width = RUN; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            if (stopped(signal)) return false;
            const std::size_t middle = std::min(start + width, count);
            const std::size_t end = std::min(start + 2 * width, count);
            std::size_t left = start, right = middle, out = start;
            while (left < middle && right < end) (*to)[out++] = less((*from)[right], (*from)[left]) ? (*from)[right++] : (*from)[left++];
            while (left < middle) (*to)[out++] = (*from)[left++];
            while (right < end) (*to)[out++] = (*from)[right++];
        }
        std::swap(from, to);
    }
    if (from != &keys) keys.swap(buffer);
    return true;
}

template <class Index>
std::optional<OffsetList> sorted_order_with(const CsvRecords& records, const OffsetList& before, std::size_t column,
                                            bool ascending, const WorkSignal* signal) {
    const std::size_t count = records.record_count() - 1;
    // Keys are made in file order, chunk by chunk, where the cells lie in memory order; the
    // shown position before the sort breaks ties, which makes the result that of a stable sort.
    std::vector<SortKey<Index>> keys;
    keys.reserve(count);
    for (std::size_t chunk = 0, record = 0; chunk < records.chunk_count(); ++chunk) {
        if (stopped(signal)) return std::nullopt;
        const CsvChunk& records_of = records.chunk(chunk);
        for (std::size_t local = 0; local < records_of.record_count(); ++local, ++record)
            if (record > 0) keys.push_back(make_key<Index>(records_of.field(local, column), record - 1));
    }
    for (std::size_t position = 0; position < count; ++position) keys[before.empty() ? position : before[position]].position = static_cast<Index>(position);

    const auto less = [&](const SortKey<Index>& a, const SortKey<Index>& b) {
        const int order = ascending ? compare_cells_by_key(a, b, records, column) : compare_cells_by_key(b, a, records, column);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    if (!merge_sort(keys, less, signal)) return std::nullopt;

    OffsetList order;
    order.reserve(count);
    for (const SortKey<Index>& key : keys) order.push_back(key.row);
    return order;
}

}  // namespace

std::optional<OffsetList> sorted_row_order(const CsvRecords& records, const OffsetList& before, std::size_t column,
                                           bool ascending, const WorkSignal* signal) {
    const std::size_t count = records.record_count() == 0 ? 0 : records.record_count() - 1;
    if (count < 2) return before;
    if (count <= std::numeric_limits<std::uint32_t>::max()) return sorted_order_with<std::uint32_t>(records, before, column, ascending, signal);
    return sorted_order_with<std::uint64_t>(records, before, column, ascending, signal);
}

void sort_rows(CsvDoc& csv, std::size_t column, bool ascending) {
    if (csv.row_count() < 2) return;
    if (std::optional<OffsetList> order = sorted_row_order(csv.records, csv.row_order, column, ascending)) csv.row_order = std::move(*order);
}

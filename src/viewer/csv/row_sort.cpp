#include "viewer/csv/row_sort.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "viewer/csv/cell_text.h"

namespace {

struct SortKey {
    double number = 0.0;     // NaN when the trimmed cell is no finite number
    std::uint64_t head = 0;  // bytes 0 to 7 of the trimmed cell, big-endian, zero-padded
    std::uint64_t tail = 0;  // bytes 8 to 15
    std::uint64_t length = 0;
    std::uint64_t row = 0;       // index among the rows in file order
    std::uint64_t position = 0;  // shown position before this sort
};

constexpr std::size_t KEY_BYTES = 16;

std::uint64_t big_endian_bytes(std::string_view text, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + 8; ++i) value = (value << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return value;
}

SortKey make_key(std::string_view cell, std::uint64_t row) {
    const std::string_view trimmed = trim_white_space(cell);
    SortKey key;
    key.number = read_finite_number(trimmed).value_or(std::numeric_limits<double>::quiet_NaN());
    key.head = big_endian_bytes(trimmed, 0);
    key.tail = big_endian_bytes(trimmed, 8);
    key.length = trimmed.size();
    key.row = row;
    return key;
}

// The order of compare_cells (ascending) on the cells the keys were made from. Zero padding
// cannot make two different prefixes disagree with byte order; with equal prefixes a text
// of at most 16 bytes is a prefix of the other, so only two longer texts are read again.
int compare_cells_by_key(const SortKey& a, const SortKey& b, const CsvDoc& csv, std::size_t column) {
    if (!std::isnan(a.number) && !std::isnan(b.number)) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
    if (a.length > KEY_BYTES && b.length > KEY_BYTES) {
        const std::string_view ta = trim_white_space(csv.records.field(1 + a.row, column));
        const std::string_view tb = trim_white_space(csv.records.field(1 + b.row, column));
        const int bytes = std::memcmp(ta.data() + KEY_BYTES, tb.data() + KEY_BYTES, std::min(ta.size(), tb.size()) - KEY_BYTES);
        if (bytes != 0) return bytes;
    }
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// Bottom-up merge sort: insertion-sorted runs, then merges. Every step is bounded by indices,
// not by what the comparison answers, so no ordering however inconsistent (a column mixing
// numbers with texts that start with digits compares cyclically) can lose or duplicate a row.
template <class Less>
void merge_sort(std::vector<SortKey>& keys, Less less) {
    constexpr std::size_t RUN = 16;
    const std::size_t count = keys.size();
    for (std::size_t start = 0; start < count; start += RUN) {
        const std::size_t end = std::min(start + RUN, count);
        for (std::size_t i = start + 1; i < end; ++i) {
            SortKey moving = keys[i];
            std::size_t j = i;
            while (j > start && less(moving, keys[j - 1])) {
                keys[j] = keys[j - 1];
                --j;
            }
            keys[j] = moving;
        }
    }
    if (count <= RUN) return;
    std::vector<SortKey> buffer(count);
    std::vector<SortKey>* from = &keys;
    std::vector<SortKey>* to = &buffer;
    for (std::size_t width = RUN; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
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
}

}  // namespace

void sort_rows(CsvDoc& csv, std::size_t column, bool ascending) {
    const std::size_t count = csv.row_count();
    if (count < 2) return;
    // Keys are made in file order, where the cells lie in memory order; the shown position
    // before the sort breaks ties, which makes the result that of a stable sort.
    std::vector<SortKey> keys;
    keys.reserve(count);
    for (std::size_t row = 0; row < count; ++row) keys.push_back(make_key(csv.records.field(1 + row, column), row));
    for (std::size_t position = 0; position < count; ++position) keys[csv.row_record(position) - 1].position = position;

    const auto less = [&](const SortKey& a, const SortKey& b) {
        const int order = ascending ? compare_cells_by_key(a, b, csv, column) : compare_cells_by_key(b, a, csv, column);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    merge_sort(keys, less);

    OffsetList order;
    order.reserve(count);
    for (const SortKey& key : keys) order.push_back(key.row);
    csv.row_order = std::move(order);
}

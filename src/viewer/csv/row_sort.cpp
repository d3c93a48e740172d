#include "viewer/csv/row_sort.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "viewer/csv/cell_text.h"

namespace {

struct SortKey {
    double number = 0.0;       // NaN when the trimmed cell is no finite number
    std::uint64_t prefix = 0;  // its first eight bytes, big-endian, zero-padded
    const char* text = nullptr;
    std::size_t length = 0;
    std::size_t row = 0;  // index among the rows in file order
};

SortKey make_key(std::string_view cell, std::size_t row) {
    const std::string_view trimmed = trim_white_space(cell);
    SortKey key;
    key.number = read_finite_number(trimmed).value_or(std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < 8; ++i) {
        key.prefix <<= 8;
        if (i < trimmed.size()) key.prefix |= static_cast<unsigned char>(trimmed[i]);
    }
    key.text = trimmed.data();
    key.length = trimmed.size();
    key.row = row;
    return key;
}

// The same order as compare_cells on the cells the keys were made from: zero padding cannot
// make two different prefixes disagree with byte order, and equal prefixes fall back to the
// whole texts.
int compare_keys(const SortKey& a, const SortKey& b) {
    if (!std::isnan(a.number) && !std::isnan(b.number)) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    const std::size_t common = std::min(a.length, b.length);
    const int bytes = common == 0 ? 0 : std::memcmp(a.text, b.text, common);
    if (bytes != 0) return bytes;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

// Bottom-up merge sort: insertion-sorted runs, then merges that take from the right run only
// when it is strictly first. Stable, and every step is bounded by indices, not by what the
// comparison answers, so no ordering however inconsistent can lose or duplicate a row.
template <class Less>
void stable_merge_sort(std::vector<SortKey>& keys, Less less) {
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
    std::vector<SortKey> keys;
    keys.reserve(count);
    for (std::size_t row = 0; row < count; ++row)
        keys.push_back(make_key(csv.cell(row, column), csv.row_record(row) - 1));

    if (ascending) {
        stable_merge_sort(keys, [](const SortKey& a, const SortKey& b) { return compare_keys(a, b) < 0; });
    } else {
        stable_merge_sort(keys, [](const SortKey& a, const SortKey& b) { return compare_keys(b, a) < 0; });
    }

    OffsetList order;
    order.reserve(count);
    for (const SortKey& key : keys) order.push_back(key.row);
    csv.row_order = std::move(order);
}

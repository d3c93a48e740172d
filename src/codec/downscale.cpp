#include "codec/downscale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How one old pixel along a side spreads over the new ones: a share `first_weight` of it goes
// to new pixel `first`, the rest to the next one. Shrinking, an old pixel never spans more than
// two new ones.
struct Spread {
    std::uint32_t first = 0;
    float first_weight = 1.0f;
};

std::vector<Spread> spreads(std::uint32_t from, std::uint32_t to) {
    std::vector<Spread> out(from);
    const double step = static_cast<double>(to) / from;  // new pixels per old pixel, at most 1
    for (std::uint32_t i = 0; i < from; ++i) {
        const double start = i * step, end = (i + 1) * step;
        const auto first = std::min(to - 1, static_cast<std::uint32_t>(start));
        const double boundary = first + 1.0;
        out[i].first = first;
        out[i].first_weight = end <= boundary || first + 1 >= to ? 1.0f : static_cast<float>((boundary - start) / step);
    }
    return out;
}

// Adds row `source` of the old picture, shrunk to the new width and weighted by `weight`, to `sums`.
void add_row(const std::uint8_t* source, const std::vector<Spread>& columns, float weight, std::vector<float>& sums) {
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Spread& spread = columns[x];
        const float a = weight * spread.first_weight, b = weight - a;
        float* first = &sums[std::size_t{spread.first} * 4];
        for (int c = 0; c < 4; ++c) first[c] += a * source[x * 4 + c];
        if (b > 0.0f)
            for (int c = 0; c < 4; ++c) first[4 + c] += b * source[x * 4 + c];
    }
}

void emit_row(std::vector<float>& sums, float area, std::uint8_t* out) {
    for (std::size_t i = 0; i < sums.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sums[i] / area), 0L, 255L));
        sums[i] = 0.0f;
    }
}

}  // namespace

PixelImage downscaled(PixelImage image, std::uint32_t width, std::uint32_t height) {
    width = std::clamp<std::uint32_t>(width, 1, std::max<std::uint32_t>(1, image.width));
    height = std::clamp<std::uint32_t>(height, 1, std::max<std::uint32_t>(1, image.height));
    if (image.width == 0 || image.height == 0 || (width == image.width && height == image.height)) return image;
    PixelImage out;
    out.width = width;
    out.height = height;
    out.premultiplied = image.premultiplied;
    out.has_alpha = image.has_alpha;
    out.pixels.resize(std::size_t{width} * height * 4);

    const std::vector<Spread> columns = spreads(image.width, width);
    const std::vector<Spread> rows = spreads(image.height, height);
    // Old pixels per new one, the area each sum is divided by.
    const float area = static_cast<float>(static_cast<double>(image.width) / width * image.height / height);
    const std::size_t row_bytes = std::size_t{width} * 4;
    std::vector<float> sums(row_bytes, 0.0f);   // the new row being summed
    std::vector<float> spill(row_bytes, 0.0f);  // the next one's share of an old row that straddles both
    std::uint32_t current = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const Spread& spread = rows[y];
        const std::uint8_t* source = image.pixels.data() + std::size_t{y} * image.width * 4;
        add_row(source, columns, spread.first_weight, sums);
        const float rest = 1.0f - spread.first_weight;
        if (rest > 0.0f) add_row(source, columns, rest, spill);
        const bool row_done = rest > 0.0f || y + 1 == image.height || rows[y + 1].first != spread.first;
        if (!row_done) continue;
        if (current >= height) break;
        emit_row(sums, area, out.pixels.data() + std::size_t{current} * row_bytes);
        ++current;
        sums.swap(spill);  // the spill, or zeros, starts the next row
    }
    return out;
}

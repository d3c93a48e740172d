#pragma once
// Which monitor F11 fills: the one that shows most of the window, so fullscreen happens where
// the user is looking. Kept free of GLFW so it can be checked over plain rectangles.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// A rectangle on the virtual desktop, in screen coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline std::int64_t overlap_area(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t bottom = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    if (right <= left || bottom <= top) return 0;
    return (right - left) * (bottom - top);
}

// Index into `monitors` of the one the window overlaps most. Ties, and a window that overlaps
// none (moved off every screen), go to the earliest: GLFW lists the primary monitor first.
// 0 for an empty list, which the caller must not index.
inline std::size_t monitor_for_window(const ScreenRect& window, std::span<const ScreenRect> monitors) {
    std::size_t best = 0;
    std::int64_t best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t area = overlap_area(window, monitors[i]);
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

#include "viewer/img/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>

#include "toolkit/texture_store.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/view_area.h"

namespace {

constexpr const char* TEXTURE_NAME = "img";

std::uint32_t to_u32(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(value);
}

void refit(ImageDoc& document, ImVec2 area) {
    document.zoom = fit_zoom(area.x, area.y, document.display_width, document.display_height);
    document.pan = Vec2{};
}

void show_turned(Frame& frame, ImageDoc& document, const PixelImage& picture) {
    document.texture = TiledTexture{};  // free the old textures before the new ones exist
    document.texture = upload_texture(frame.textures, TEXTURE_NAME, picture);
    document.display_width = static_cast<float>(picture.width);
    document.display_height = static_cast<float>(picture.height);
}

// `centre` in ImGui pixels; zoom and pan are in points, scaled by the UI scale here.
void draw_picture(Frame& frame, const ImageDoc& document, ImVec2 centre) {
    if (!document.texture.valid() || document.display_width <= 0.0f || document.display_height <= 0.0f) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const float zoom = frame.px(document.zoom);
    const ImVec2 origin(centre.x + frame.px(document.pan.x) - zoom * document.display_width / 2.0f,
                        centre.y + frame.px(document.pan.y) - zoom * document.display_height / 2.0f);
    const ImVec2 clip_min = painter.GetClipRectMin(), clip_max = painter.GetClipRectMax();
    frame.textures.begin_premultiplied(painter);
    for (const TextureTile& tile : document.texture.tiles) {
        const ImVec2 a(origin.x + zoom * static_cast<float>(tile.draw_x0), origin.y + zoom * static_cast<float>(tile.draw_y0));
        const ImVec2 b(origin.x + zoom * static_cast<float>(tile.draw_x1), origin.y + zoom * static_cast<float>(tile.draw_y1));
        if (b.x < clip_min.x || b.y < clip_min.y || a.x > clip_max.x || a.y > clip_max.y) continue;
        const float w = static_cast<float>(tile.texture.width()), h = static_cast<float>(tile.texture.height());
        const ImVec2 uv0(static_cast<float>(tile.draw_x0 - tile.x) / w, static_cast<float>(tile.draw_y0 - tile.y) / h);
        const ImVec2 uv1(static_cast<float>(tile.draw_x1 - tile.x) / w, static_cast<float>(tile.draw_y1 - tile.y) / h);
        painter.AddImage(tile.texture.id(), a, b, uv0, uv1, IM_COL32_WHITE);
    }
    frame.textures.end_premultiplied(painter);
}

}  // namespace

float fit_zoom(float area_width, float area_height, float picture_width, float picture_height) {
    const float across = area_width / picture_width;
    const float down = area_height / picture_height;
    if (std::isnan(across)) return down;
    if (std::isnan(down)) return across;
    return std::min(across, down);
}

std::vector<std::uint8_t> rotate_pixels(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                        std::uint16_t degrees, std::uint32_t& out_width, std::uint32_t& out_height) {
    const unsigned turn = degrees % 360u;
    const bool swap = turn == 90 || turn == 270;
    out_width = swap ? height : width;
    out_height = swap ? width : height;
    const std::size_t count = std::size_t{width} * height;
    std::vector<std::uint8_t> out(count * 4);
    const auto* in = reinterpret_cast<const std::uint8_t*>(pixels);
    std::uint8_t* o = out.data();
    if (turn == 180) {
        for (std::size_t i = 0; i < count; ++i) std::memcpy(o + i * 4, in + (count - 1 - i) * 4, 4);
    } else if (turn == 90 || turn == 270) {
        // Walk the source row by row (sequential reads); each source row becomes a result column.
        const std::size_t w = width, h = height;
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row = in + y * w * 4;
            for (std::size_t x = 0; x < w; ++x) {
                // 90: result(X, Y) = src(Y, h-1-X), so src(x, y) lands at X = h-1-y, Y = x.
                // 270: result(X, Y) = src(w-1-Y, X), so src(x, y) lands at X = y, Y = w-1-x.
                const std::size_t X = turn == 90 ? h - 1 - y : y;
                const std::size_t Y = turn == 90 ? x : w - 1 - x;
                std::memcpy(o + (Y * h + X) * 4, row + x * 4, 4);
            }
        }
    } else if (count > 0) {
        std::memcpy(o, in, count * 4);
    }
    return out;
}

PixelImage rotate_image(const PixelImage& source, std::uint16_t degrees) {
    PixelImage turned;
    turned.pixels = rotate_pixels(source.pixels.data(), source.width, source.height, degrees, turned.width, turned.height);
    return turned;
}

TiledTexture upload_texture(TextureStore& store, std::string_view name, const PixelImage& image) {
    TiledTexture tiled;
    if (image.width == 0 || image.height == 0) return tiled;
    // Tiles overlap by one pixel on each inner edge, so a tile of side `max` advances by max - 2.
    const std::uint32_t max = static_cast<std::uint32_t>(std::max(store.max_texture_size(), 64));
    const std::uint32_t step = max - 2;
    const std::size_t stride = std::size_t{image.width} * 4;
    const auto starts = [&](std::uint32_t extent) {
        std::vector<std::uint32_t> begin;
        if (extent <= max) return std::vector<std::uint32_t>{0};
        for (std::uint32_t s = 0;; s += step) {
            begin.push_back(s);
            if (s + max >= extent) break;
        }
        return begin;
    };
    const auto xs = starts(image.width), ys = starts(image.height);
    for (std::size_t j = 0; j < ys.size(); ++j) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            TextureTile tile;
            tile.x = xs[i];
            tile.y = ys[j];
            const std::uint32_t w = std::min(max, image.width - tile.x), h = std::min(max, image.height - tile.y);
            tile.draw_x0 = i == 0 ? 0 : tile.x + 1;
            tile.draw_y0 = j == 0 ? 0 : tile.y + 1;
            tile.draw_x1 = i + 1 == xs.size() ? image.width : xs[i + 1] + 1;
            tile.draw_y1 = j + 1 == ys.size() ? image.height : ys[j + 1] + 1;
            const TexturePixels pixels{w, h, image.pixels.data() + tile.y * stride + std::size_t{tile.x} * 4, stride};
            tile.texture = GpuTexture::upload(store, name, pixels, TextureFilter::Linear);
            tiled.tiles.push_back(std::move(tile));
        }
    }
    return tiled;
}

std::string image_status_text(const ImageDoc& document) {
    std::string text = std::to_string(to_u32(document.display_width)) + "×" + std::to_string(to_u32(document.display_height));
    char zoom[64];
    std::snprintf(zoom, sizeof zoom, "  %.0f%%", static_cast<double>(document.zoom) * 100.0);
    text += zoom;
    if (document.rotation != 0) text += "  " + std::to_string(document.rotation) + "°";
    return text + "  " + format_file_size(document.file_size);
}

void show_image_view(Frame& frame, ImageDoc& document, bool show_status_line) {
    const ViewArea area = remaining_view_area();
    // Zoom and pan live in points; ImGui works in pixels.
    const float scale = frame.ui_scale > 0.0f ? frame.ui_scale : 1.0f;
    const ImVec2 size(area.size().x / scale, area.size().y / scale);
    const ImVec2 centre((area.min.x + area.max.x) / 2.0f, (area.min.y + area.max.y) / 2.0f);

    if (document.zoom < 0.0f) refit(document, size);
    const TurnKeys keys = apply_turn_keys(frame, document.rotation);
    if (keys.turned) {
        if (document.rotation != 0) {
            show_turned(frame, document, rotate_image(document.image, document.rotation));
        } else {
            show_turned(frame, document, document.image);
        }
    }
    if (keys.turned || keys.reset) refit(document, size);

    // One region over the whole area, sensing drags; ImGui wants a non-empty item.
    ImGui::SetCursorScreenPos(area.min);
    ImGui::InvisibleButton("##image_view", ImVec2(std::max(area.size().x, 1.0f), std::max(area.size().y, 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft);
    const ImGuiIO& io = ImGui::GetIO();
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    // Ctrl+wheel never arrives as scrolling: the shell turns it into a zoom gesture.
    const float scroll = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
    if (scroll != 0.0f && hovered && !io.KeyCtrl) {
        const float old = document.zoom;
        document.zoom = std::clamp(old * (1.0f + WHEEL_ZOOM_PER_POINT * scroll), WHEEL_ZOOM_MIN, WHEEL_ZOOM_MAX);
        if (ImGui::IsMousePosValid() && old != 0.0f) {
            const float ratio = document.zoom / old;
            const float dx = (io.MousePos.x - centre.x) / scale, dy = (io.MousePos.y - centre.y) / scale;
            document.pan.x = ratio * (document.pan.x - dx) + dx;
            document.pan.y = ratio * (document.pan.y - dy) + dy;
        }
    }
    // The press frame's delta is the pointer's travel before the button went down.
    if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) {
        document.pan.x += io.MouseDelta.x / scale;
        document.pan.y += io.MouseDelta.y / scale;
    }

    draw_picture(frame, document, centre);
    if (show_status_line) draw_status_line(frame, *ImGui::GetWindowDrawList(), area.max, image_status_text(document));
}

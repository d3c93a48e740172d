#include "viewer/pdf/page_view.h"

#include <algorithm>
#include <cstdio>

#include "detect/gpu_texture.h"
#include "toolkit/texture_store.h"
#include "viewer/input.h"
#include "viewer/pdf/page_store.h"
#include "viewer/status_line.h"
#include "viewer/view_area.h"

namespace {

void release_page_textures(PdfDoc& document) {
    document.page_textures.clear();
    document.page_textures.resize(document.pages.size());
}

PageTexture upload_page(TextureStore& store, std::size_t index, const PixelImage& image) {
    PageTexture texture;
    texture.width = image.width;
    texture.height = image.height;
    const std::uint32_t limit = static_cast<std::uint32_t>(std::max(store.max_texture_size(), 1));
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    if (image.width <= limit && image.height <= limit) {
        texture.tile_size = std::max(image.width, image.height);
        texture.tiles.push_back(GpuTexture::upload(store, "pdf_" + std::to_string(index), image));
        return texture;
    }
    texture.tile_size = limit;
    texture.columns = (image.width + limit - 1) / limit;
    const std::uint32_t rows = (image.height + limit - 1) / limit;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < texture.columns; ++column) {
            const std::uint32_t x = column * limit;
            const std::uint32_t y = row * limit;
            TexturePixels tile;
            tile.width = std::min(limit, image.width - x);
            tile.height = std::min(limit, image.height - y);
            tile.rgba = image.pixels.data() + y * stride + static_cast<std::size_t>(x) * 4;
            tile.row_stride = stride;
            const std::string name =
                "pdf_" + std::to_string(index) + "_" + std::to_string(row) + "_" + std::to_string(column);
            texture.tiles.push_back(GpuTexture::upload(store, name, tile));
        }
    }
    return texture;
}

}  // namespace

void ensure_page_texture(Frame& frame, PdfDoc& document) {
    const std::size_t index = document.current_page;
    if (document.page_textures[index]) return;
    auto unpacked = unpack_page(document.pages[index]);
    if (!unpacked) return;  // only a memory fault could get here; the page stays blank
    const PixelImage turned = rotate_page_image(std::move(unpacked.value()), document.rotation);
    document.page_textures[index] = upload_page(frame.textures, index, turned);
}

std::string pdf_status_text(const PdfDoc& document) {
    char text[160];
    const std::string turn = document.rotation != 0 ? "  " + std::to_string(document.rotation) + "°" : "";
    std::snprintf(text, sizeof text, "%zu / %zuページ  %.0f%%%s  ", document.current_page + 1, document.pages.size(),
                  static_cast<double>(document.zoom) * 100.0, turn.c_str());
    return text + format_file_size(document.file_size);
}

void show_pdf_view(Frame& frame, PdfDoc& document, bool show_status_line) {
    const ViewArea area = remaining_view_area();
    const std::size_t count = document.pages.size();
    if (count == 0) return;

    if (key_pressed(frame, Key::Left) || key_pressed(frame, Key::PageUp)) {
        if (document.current_page > 0) document.current_page -= 1;
    }
    if (key_pressed(frame, Key::Right) || key_pressed(frame, Key::PageDown)) {
        if (document.current_page + 1 < count) document.current_page += 1;
    }
    if (apply_turn_keys(frame, document.rotation).turned) release_page_textures(document);
    apply_zoom_gesture(frame, document.zoom, PDF_MIN_ZOOM, PDF_MAX_ZOOM, 1.0f);

    ensure_page_texture(frame, document);

    const float available = ImGui::GetContentRegionAvail().x;
    ImGui::BeginChild("pdf_page", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    if (const auto& texture = document.page_textures[document.current_page]; texture && texture->width > 0) {
        // Page pixels to ImGui pixels: the page is zoom times as wide as the view.
        const float scale = document.zoom * available / static_cast<float>(texture->width);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        frame.textures.begin_premultiplied(painter);
        for (std::size_t i = 0; i < texture->tiles.size(); ++i) {
            const GpuTexture& tile = texture->tiles[i];
            const auto column = static_cast<std::uint32_t>(i % texture->columns);
            const auto row = static_cast<std::uint32_t>(i / texture->columns);
            ImGui::SetCursorScreenPos(ImVec2(origin.x + static_cast<float>(column * texture->tile_size) * scale,
                                             origin.y + static_cast<float>(row * texture->tile_size) * scale));
            ImGui::Image(tile.id(), ImVec2(static_cast<float>(tile.width()) * scale, static_cast<float>(tile.height()) * scale));
        }
        frame.textures.end_premultiplied(painter);
    }
    if (show_status_line) {
        // Drawn into the scroll area's own list so that it stays above the page and the bars.
        painter.PushClipRect(area.min, area.max, false);
        draw_status_line(frame, painter, area.max, pdf_status_text(document));
        painter.PopClipRect();
    }
    ImGui::EndChild();
}

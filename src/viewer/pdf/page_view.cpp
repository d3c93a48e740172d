#include "viewer/pdf/page_view.h"

#include <algorithm>
#include <cstdio>

#include "viewer/input.h"
#include "viewer/pdf/page_store.h"
#include "viewer/status_line.h"
#include "viewer/tiled_texture.h"
#include "viewer/view_area.h"

namespace {

void release_page_textures(PdfDoc& document) {
    document.page_textures.clear();
    document.page_textures.resize(document.pages.size());
}

}  // namespace

void ensure_page_texture(Frame& frame, PdfDoc& document) {
    const std::size_t index = document.current_page;
    if (document.page_textures[index]) return;
    auto unpacked = unpack_page(document.pages[index]);
    if (!unpacked) return;  // only a memory fault could get here; the page stays blank
    const PixelImage turned = rotate_page_image(std::move(unpacked.value()), document.rotation);
    document.page_textures[index] = upload_tiled_texture(frame.textures, "pdf_" + std::to_string(index), turned);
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
        draw_tiled_texture(frame.textures, painter, *texture, origin, scale);
        // The page's extent as one item, so that the scroll area knows its size.
        ImGui::Dummy(ImVec2(static_cast<float>(texture->width) * scale, static_cast<float>(texture->height) * scale));
    }
    if (show_status_line) {
        // Drawn into the scroll area's own list so that it stays above the page and the bars.
        painter.PushClipRect(area.min, area.max, false);
        draw_status_line(frame, painter, area.max, pdf_status_text(document));
        painter.PopClipRect();
    }
    ImGui::EndChild();
}

/*
 * Turns the find results and the selection of a document into highlights, scrolling and copied
 * text for the page shown. Positions are stored as fractions of the unturned page, and
 * `PageGeometry` converts them to screen points for drawing and back for the pointer. A new
 * current match passes through two steps: `follow_current_match` switches page, sets the selection
 * and raises `reveal_pending`, then `show_page_text_marks` scrolls to it and lowers the flag. The
 * flag bridges frames in which the page's text is not there yet.
 */
#include "viewer/pdf/page_text_view.h"

#include <algorithm>

#include "codec/quarter_turn.h"
#include "viewer/input.h"

namespace {

constexpr ImU32 MATCH_COLOUR = IM_COL32(240, 200, 40, 90);
constexpr ImU32 CURRENT_MATCH_COLOUR = IM_COL32(255, 130, 0, 140);
constexpr ImU32 SELECTION_COLOUR = IM_COL32(40, 90, 170, 90);

struct ScreenRect {
    ImVec2 min;
    ImVec2 max;
};

ScreenRect screen_rect(const PageGeometry& geometry, const PageRect& rect) {
    const ImVec2 a = geometry.to_screen(rect.left, rect.top);
    const ImVec2 b = geometry.to_screen(rect.right, rect.bottom);
    // A turned view moves the corners: at a half turn the page's top left lands at the bottom
    // right, so min and max are sorted again.
    return ScreenRect{ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)), ImVec2(std::max(a.x, b.x), std::max(a.y, b.y))};
}

void fill_range(ImDrawList& list, const PageGeometry& geometry, const PdfPageText& text, std::uint32_t begin,
                std::uint32_t end, ImU32 colour) {
    for (const PageRect& rect : text_range_rects(text, begin, end)) {
        const ScreenRect on_screen = screen_rect(geometry, rect);
        list.AddRectFilled(on_screen.min, on_screen.max, colour);
    }
}

// Every match on the page, the current one stronger, then the selection.
void draw_marks(ImDrawList& list, const PdfDoc& document, const PdfPageText& text, const PageGeometry& geometry) {
    const FindResults<PdfMatch>& results = document.find.results;
    const std::vector<PdfMatch>& matches = results.matches();
    const auto page = static_cast<std::uint32_t>(document.current_page);
    const PdfMatch* current = results.current();
    // The probe stands at the start of the page's matches, so the search relies on `matches` being
    // ordered by page.
    auto it = std::lower_bound(matches.begin(), matches.end(), PdfMatch{page, 0, 0});
    for (; it != matches.end() && it->page == page; ++it) {
        const bool is_current = current != nullptr && it->page == current->page && it->begin == current->begin;
        fill_range(list, geometry, text, it->begin, it->end, is_current ? CURRENT_MATCH_COLOUR : MATCH_COLOUR);
    }
    const PdfSelection& selection = document.selection;
    // A selection outlives a page change, so it is drawn only on the page it belongs to.
    if (!selection.empty() && selection.page == document.current_page)
        fill_range(list, geometry, text, selection.begin, selection.end, SELECTION_COLOUR);
}

// Scrolls so that the current match is in sight, a third down the view, unless it already is.
void reveal_current(const PdfDoc& document, const PdfPageText& text, const PageGeometry& geometry, const ViewArea& visible) {
    const PdfMatch* current = document.find.results.current();
    if (current == nullptr || current->page != document.current_page) return;
    const std::vector<PageRect> rects = text_range_rects(text, current->begin, current->end);
    if (rects.empty()) return;
    const ScreenRect first = screen_rect(geometry, rects.front());
    const ImVec2 size = visible.size();
    // With the view's top at 100, a height of 600 and the match at 900, the scroll grows by 900 -
    // 100 - 200 = 600, which brings the match to 300. Only the first rectangle of a match that
    // spans several counts.
    if (first.min.y < visible.min.y || first.max.y > visible.max.y)
        ImGui::SetScrollY(ImGui::GetScrollY() + first.min.y - visible.min.y - size.y / 3.0f);
    if (first.min.x < visible.min.x || first.max.x > visible.max.x)
        ImGui::SetScrollX(ImGui::GetScrollX() + first.min.x - visible.min.x - size.x / 3.0f);
}

// A press puts the selection's start at the character under the pointer; Shift+press and
// Shift+drag select from there to the character under the pointer.
void select_with_pointer(PdfDoc& document, const PdfPageText& text, const PageGeometry& geometry) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool dragging = io.KeyShift && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !pressed;
    if (!pressed && !dragging) return;
    const auto [u, v] = geometry.to_page(io.MousePos);
    const std::optional<std::size_t> hit = char_at_point(text, u, v);
    if (!hit) return;
    // A plain press moves the anchor and leaves the selection as it was. With Shift the anchor
    // stays, unless there is none yet.
    if (!document.select_anchor || (pressed && !io.KeyShift)) document.select_anchor = *hit;
    if (io.KeyShift) document.selection = select_chars(text, *document.select_anchor, *hit);
}

}  // namespace

ImVec2 PageGeometry::to_screen(float u, float v) const {
    // Fractions become pixels before the turn, because a quarter turn exchanges width and height.
    const TurnedPoint turned = turn_point(u * width, v * height, width, height, rotation);
    return ImVec2(origin.x + turned.x * scale, origin.y + turned.y * scale);
}

std::pair<float, float> PageGeometry::to_page(ImVec2 point) const {
    const bool swaps = turn_swaps_sides(rotation);
    const float turned_width = swaps ? height : width;
    const float turned_height = swaps ? width : height;
    // The inverse turn starts from the turned page, hence the swapped sides: 1400 x 2000 at 90
    // degrees is 2000 x 1400, turned by a further 270. The outer modulo keeps 0 at 0 instead of
    // 360.
    const auto back = static_cast<std::uint16_t>((360u - rotation % 360u) % 360u);
    const TurnedPoint unturned =
        turn_point((point.x - origin.x) / scale, (point.y - origin.y) / scale, turned_width, turned_height, back);
    return {unturned.x / width, unturned.y / height};
}

void follow_current_match(Frame& frame, PdfDoc& document) {
    PdfFind& find = document.find;
    if (find.results.take_reveal()) {
        if (const PdfMatch* current = find.results.current()) {
            if (current->page != document.current_page) {
                document.current_page = current->page;
                document.entry = PageEntry::Top;
                document.push = PagePush{};
            }
            document.selection = PdfSelection{current->page, current->begin, current->end};  // Ctrl+C copies the match
            // Without this, the next Shift+press would extend from a character chosen before the
            // match was.
            document.select_anchor.reset();
            document.reveal_pending = true;
        }
    }
    const bool searching = find.matcher && !find.matcher->empty();
    // A held Ctrl or Shift already asks for the text, ahead of the key or press that will need it.
    const bool selecting = frame.input.ctrl || frame.input.shift || ctrl_key_pressed(frame, Key::A) || !document.selection.empty();
    document.pages->want_shown_text(searching || selecting ? std::optional<std::size_t>(document.current_page) : std::nullopt);
    // Frames keep coming until the text arrives and the reveal is done, even without input.
    if (document.reveal_pending) frame.request_redraw_after(0.0);
}

void show_page_text_marks(PdfDoc& document, const PageGeometry& geometry, const ViewArea& visible, bool over_page) {
    const PdfPageText* text = document.pages->text(document.current_page);
    // Returning here leaves `reveal_pending` set, so a later frame tries again.
    if (text == nullptr) return;
    if (document.reveal_pending) {
        reveal_current(document, *text, geometry, visible);
        document.reveal_pending = false;
    }
    draw_marks(*ImGui::GetWindowDrawList(), document, *text, geometry);
    if (over_page) select_with_pointer(document, *text, geometry);
}

void take_copy_keys(Frame& frame, PdfDoc& document) {
    if (ctrl_key_pressed(frame, Key::A)) {
        if (const PdfPageText* text = document.pages->text(document.current_page)) document.selection = select_page(*text);
    }
    if (!ctrl_key_pressed(frame, Key::C) || document.selection.empty()) return;
    // The text comes from the selection's own page, which may not be the one shown.
    if (const PdfPageText* text = document.pages->text(document.selection.page)) {
        std::string copied = selected_text(*text, document.selection);
        if (!copied.empty()) frame.commands.clipboard = std::move(copied);
    }
}

#include "viewer/pdf/page_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui_internal.h>  // SetNextWindowScroll

#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "toolkit/font_library.h"
#include "viewer/input.h"
#include "viewer/pdf/page_text_view.h"
#include "viewer/scroll_area.h"
#include "viewer/status_line.h"
#include "viewer/tiled_texture.h"
#include "viewer/view_area.h"

namespace {

// The resistance at an end of the page: three wheel notches (or a drag as long as the
// distance they scroll) past the end, each within half a second of the one before, turn the
// page; one flick that runs into the end stops there.
constexpr float PAGE_TURN_NOTCHES = 3.0f;
constexpr double PAGE_TURN_PAUSE_SECONDS = 0.5;

// Far below any page; ImGui clamps a scroll target to the content's end.
constexpr float SCROLL_TO_END = 1.0e9f;

// While the engine renders, frames come this often to take in its answer.
constexpr double ENGINE_POLL_SECONDS = 0.015;

// The page's size on screen and the scroll bars beside it, decided before the scroll area
// opens. ImGui would decide the vertical bar from the last frame's content and the page's
// width from the width left beside it, so a page at the edge would flicker between the two;
// here the bar is taken away first whenever the page, as wide as the whole view, is taller
// than the view, and the scroll area is told both.
struct PageFit {
    ImVec2 page;     // pixels
    ImVec2 visible;  // the scroll area's inside, without its bars
    bool vertical_bar = false;
};

PageFit fit_page(ImVec2 pixels, float zoom, ImVec2 view) {
    const float bar = ImGui::GetStyle().ScrollbarSize;
    const float aspect = pixels.y / pixels.x;
    const auto fitted = [&](bool vertical_bar) {
        PageFit result;
        result.vertical_bar = vertical_bar;
        result.visible.x = std::max(1.0f, view.x - (vertical_bar ? bar : 0.0f));
        result.page = ImVec2(zoom * result.visible.x, zoom * result.visible.x * aspect);
        result.visible.y = view.y - (result.page.x > result.visible.x ? bar : 0.0f);
        return result;
    };
    const PageFit without_bar = fitted(false);
    return without_bar.page.y <= without_bar.visible.y ? without_bar : fitted(true);
}

bool pointer_over(const ViewArea& visible) {
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    return ImGui::IsWindowHovered() && pointer.x >= visible.min.x && pointer.x < visible.max.x && pointer.y >= visible.min.y &&
           pointer.y < visible.max.y;
}

// A drag with the primary button on the page moves it, the drag kept with the scroll area
// the way ImGui keeps its scroll offset. ImGui applies the offset on the next frame, so one
// is asked for.
// Returns the vertical scroll asked for, in pixels.
float drag_page(Frame& frame, const ViewArea& visible) {
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##content_drag");
    auto drag = static_cast<ContentDrag>(storage.GetInt(key, static_cast<int>(ContentDrag::None)));
    // A press with Shift selects text instead.
    const ImVec2 scroll = content_drag_scroll(drag, pointer_over(visible) && !ImGui::GetIO().KeyShift);
    storage.SetInt(key, static_cast<int>(drag));
    if (scroll.x == 0.0f && scroll.y == 0.0f) return 0.0f;
    ImGui::SetScrollX(ImGui::GetScrollX() + scroll.x);
    ImGui::SetScrollY(ImGui::GetScrollY() + scroll.y);
    frame.request_redraw_after(0.0);
    return scroll.y;
}

// The distance ImGui scrolls a window of this inside height by one wheel notch.
float wheel_step(float visible_height) {
    return std::floor(std::min(5.0f * ImGui::GetFontSize(), visible_height * 0.67f));
}

// Shows `page` next, entered at `entry`; the push towards it is spent.
void enter_page(PdfDoc& document, std::size_t page, PageEntry entry) {
    document.current_page = page;
    document.entry = entry;
    document.push = PagePush{0.0f, 0.0, entry != PageEntry::Bottom, entry == PageEntry::Bottom};
}

// Sets the scroll offset the entry asks for, before the scroll area opens.
void apply_entry(PdfDoc& document) {
    switch (document.entry) {
        case PageEntry::Keep: return;
        case PageEntry::Top: ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f)); break;
        case PageEntry::Bottom: ImGui::SetNextWindowScroll(ImVec2(-1.0f, SCROLL_TO_END)); break;
        case PageEntry::Origin: ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f)); break;
    }
    document.entry = PageEntry::Keep;
}

// Left/PageUp, Right/PageDown, Home and End; a page changed by a key shows its top, and Home
// and End show the top of the first and last page even when already there.
void apply_paging_keys(const Frame& frame, PdfDoc& document) {
    const std::size_t count = document.page_count();
    std::size_t page = document.current_page;
    if ((key_pressed(frame, Key::Left) || key_pressed(frame, Key::PageUp)) && page > 0) page -= 1;
    if ((key_pressed(frame, Key::Right) || key_pressed(frame, Key::PageDown)) && page + 1 < count) page += 1;
    const bool home = key_pressed(frame, Key::Home);
    const bool end = key_pressed(frame, Key::End);
    if (home) page = 0;
    if (end) page = count - 1;
    if (page != document.current_page || home || end) enter_page(document, page, PageEntry::Top);
}

// Adds a push past an end (in notches, positive towards the next page) and returns the
// direction to turn in once the resistance is overcome, else 0. A pause or a push the other
// way starts the count anew.
int add_push(PagePush& push, float notches, double now) {
    if (notches == 0.0f) return 0;
    const bool fresh = now - push.last_time > PAGE_TURN_PAUSE_SECONDS || (notches > 0.0f) != (push.notches > 0.0f);
    push.notches = fresh ? notches : push.notches + notches;
    push.last_time = now;
    if (push.notches >= PAGE_TURN_NOTCHES) return 1;
    if (push.notches <= -PAGE_TURN_NOTCHES) return -1;
    return 0;
}

// Inside the scroll area, after the page is drawn: the wheel or a drag (`drag_y` pixels,
// positive towards the end) pushing on past the page's end turns to the next page's top, past
// its start to the previous page's bottom. The turn shows from the next frame.
void push_past_ends(Frame& frame, PdfDoc& document, float drag_y, float visible_height) {
    const float scroll = ImGui::GetScrollY();
    const bool at_start = scroll <= 0.5f;
    const bool at_end = scroll >= ImGui::GetScrollMaxY() - 0.5f;
    const ImGuiIO& io = ImGui::GetIO();
    float notches = 0.0f;
    if (ImGui::IsWindowHovered() && !io.KeyShift && !io.KeyCtrl) {  // Shift+wheel scrolls sideways
        if ((io.MouseWheel < 0.0f && document.push.at_end) || (io.MouseWheel > 0.0f && document.push.at_start))
            notches -= io.MouseWheel;
    }
    if ((drag_y > 0.0f && at_end) || (drag_y < 0.0f && at_start)) notches += drag_y / wheel_step(visible_height);
    document.push.at_start = at_start;
    document.push.at_end = at_end;

    const int turn = add_push(document.push, notches, frame.input.time);
    const std::size_t page = document.current_page;
    if (turn > 0 && page + 1 < document.page_count()) enter_page(document, page + 1, PageEntry::Top);
    if (turn < 0 && page > 0) enter_page(document, page - 1, PageEntry::Bottom);
    if (document.entry != PageEntry::Keep) frame.request_redraw_after(0.0);
}

// The page's pixel size as shown, turned by the view rotation: rendered or not, its sheet
// takes its place at its size.
ImVec2 shown_page_pixels(const PdfDoc& document) {
    const auto [width, height] = document.pages->shown_pixels(document.current_page);
    const ImVec2 pixels(static_cast<float>(width), static_cast<float>(height));
    return turn_swaps_sides(document.rotation) ? ImVec2(pixels.y, pixels.x) : pixels;
}

// Takes in what the engine rendered, asks for the page shown and then its neighbours, and
// passes on what became of pages that could not be rendered.
void pump_pages(Frame& frame, PdfDoc& document) {
    PdfPages& pages = *document.pages;
    // The document may have been found shorter than it said while its sizes came in.
    document.current_page = std::min(document.current_page, pages.page_count() - 1);
    const std::size_t page = document.current_page;
    std::vector<std::size_t> wanted{page, page + 1};
    if (page > 0) wanted.push_back(page - 1);
    pages.want(std::move(wanted));
    pages.pump();
    while (std::optional<std::string> notice = pages.take_notice()) frame.request_notice(std::move(*notice), false);
    if (pages.busy()) frame.request_redraw_after(ENGINE_POLL_SECONDS);
}

// A page left unrendered: a white sheet of its size with the loader's reason on it.
void draw_placeholder(Frame& frame, ImDrawList& list, ImVec2 origin, ImVec2 size, const std::string& reason) {
    frame.fonts.note_drawn_text(reason);  // its characters join the glyph set by the next frame
    const ImVec2 end(origin.x + size.x, origin.y + size.y);
    list.AddRectFilled(origin, end, IM_COL32(255, 255, 255, 255));
    list.AddRect(origin, end, IM_COL32(160, 160, 160, 255));
    const float margin = ImGui::GetFontSize();
    const float wrap = std::max(size.x - 2.0f * margin, margin);
    list.AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(origin.x + margin, origin.y + margin),
                 IM_COL32(90, 90, 90, 255), reason.c_str(), nullptr, wrap);
}

}  // namespace

void ensure_page_texture(Frame& frame, PdfDoc& document) {
    const std::size_t index = document.current_page;
    CachedPage* page = document.pages->page(index);
    if (page == nullptr || page->texture || !page->placeholder.empty() || page->pixels.pixels.empty()) return;
    page->texture = upload_tiled_texture(frame.textures, "pdf_" + std::to_string(index), page->pixels);
    page->pixels = PixelImage{};  // the texture is the copy kept
}

std::string pdf_status_text(const PdfDoc& document) {
    char text[160];
    const std::string turn = document.rotation != 0 ? PDF_STATUS_TURN + std::to_string(document.rotation) + PDF_STATUS_TURN_END : "";
    std::snprintf(text, sizeof text, PDF_STATUS_FORMAT, document.current_page + 1, document.page_count(),
                  static_cast<double>(document.zoom) * 100.0, turn.c_str());
    return text + format_file_size(document.file_size);
}

std::string show_pdf_view(Frame& frame, PdfDoc& document, const ViewArea& area) {
    if (document.page_count() == 0) return {};

    apply_paging_keys(frame, document);
    const TurnKeys turn_keys = apply_turn_keys(frame, document.rotation);
    if (turn_keys.reset) enter_page(document, document.current_page, PageEntry::Origin);
    apply_zoom_gesture(frame, document.zoom, PDF_MIN_ZOOM, PDF_MAX_ZOOM, 1.0f);
    follow_current_match(frame, document);

    pump_pages(frame, document);
    ensure_page_texture(frame, document);

    const ImVec2 pixels = shown_page_pixels(document);
    const bool shown = pixels.x > 0.0f && pixels.y > 0.0f;
    PageFit fit{ImVec2(0.0f, 0.0f), area.size()};
    if (shown) fit = fit_page(pixels, document.zoom, area.size());
    ImGui::SetNextWindowContentSize(fit.page);
    apply_entry(document);
    ImGui::BeginChild("pdf_page", ImVec2(0.0f, 0.0f), false,
                      ImGuiWindowFlags_HorizontalScrollbar | (fit.vertical_bar ? ImGuiWindowFlags_AlwaysVerticalScrollbar : 0));
    ImVec2 page_origin = ImGui::GetCursorScreenPos();
    page_origin.x += std::max(0.0f, std::floor((fit.visible.x - fit.page.x) / 2.0f));  // a narrower page is centred
    if (shown) {
        const ImVec2 origin = page_origin;
        const CachedPage* page = document.pages->page(document.current_page);
        if (page == nullptr || !page->texture) {
            // Not here yet: its blank sheet until the engine has it.
            draw_placeholder(frame, *ImGui::GetWindowDrawList(), origin, fit.page, page ? page->placeholder : std::string());
        } else {
            // Page pixels to ImGui pixels: at zoom 1 the page is exactly as wide as the inside of the view.
            draw_tiled_texture(frame.textures, *ImGui::GetWindowDrawList(), *page->texture, origin, fit.page.x / pixels.x,
                               TileDrawing{document.rotation, false});
        }
    }
    const ViewArea visible{area.min, ImVec2(area.min.x + fit.visible.x, area.min.y + fit.visible.y)};
    if (shown) {
        const auto [width, height] = document.pages->shown_pixels(document.current_page);
        const PageGeometry geometry{page_origin, fit.page.x / pixels.x, static_cast<float>(width), static_cast<float>(height),
                                    document.rotation};
        show_page_text_marks(document, geometry, visible, pointer_over(visible));
    }
    const float drag_y = drag_page(frame, visible);
    push_past_ends(frame, document, drag_y, fit.visible.y);
    ImGui::EndChild();
    take_copy_keys(frame, document);
    return pdf_status_text(document);
}

#include "viewer/pdf/page_view.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <set>

#include "app/app.h"
#include "core/texts.h"
#include "document/document.h"
#include "headless/headless.h"
#include "toolkit/imgui_texture.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

namespace fs = std::filesystem;

namespace {

struct Rect {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

class PdfViewTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_IF_NO_WINDOWS_PDF_ENGINE();
        const fs::path path = folder_ / "three.pdf";
        pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(3)));
        Document document = document_from(load_pdf_document(path));
        ASSERT_TRUE(std::holds_alternative<PdfDoc>(document));
        app_.document = std::move(document);
        app_.file_path = path;
    }

    PdfDoc& pdf() { return std::get<PdfDoc>(*app_.document); }

    void frame(std::vector<Key> keys = {}, float zoom_factor = 1.0f) {
        Frame next = ui_.make_frame(time_ += 0.1);
        for (Key key : keys) next.input.key_presses.push_back(KeyPress{key});
        next.input.zoom_factor = zoom_factor;
        ui_.run(app_, next);
    }

    std::vector<std::string> upload_names() const {
        std::vector<std::string> names;
        for (const auto& upload : ui_.textures.uploads) names.push_back(upload.name);
        return names;
    }

    // Waits for the engine to render the current page, then draws a frame with it.
    void settled_frame(std::vector<Key> keys = {}) {
        frame(std::move(keys));
        pdf().pages->settle(pdf().current_page, 10.0);
        frame();
    }

    // Where the current page's textures were drawn in the last frame.
    Rect drawn_page() {
        std::set<ImTextureID> ids;
        if (const CachedPage* page = pdf().pages->page(pdf().current_page); page && page->texture)
            for (const auto& tile : page->texture->tiles) ids.insert(imgui_texture_id(tile.texture.id()));
        Rect rect;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& command : list->CmdBuffer) {
                if (!ids.count(command.TextureId)) continue;
                for (unsigned i = 0; i < command.ElemCount; ++i) {
                    const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[command.IdxOffset + i] + command.VtxOffset];
                    rect.x0 = std::min(rect.x0, v.pos.x);
                    rect.y0 = std::min(rect.y0, v.pos.y);
                    rect.x1 = std::max(rect.x1, v.pos.x);
                    rect.y1 = std::max(rect.y1, v.pos.y);
                }
            }
        }
        return rect;
    }

    // The page's scroll area.
    static const ImGuiWindow& scroll_area() {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (std::strstr(window->Name, "/pdf_page") != nullptr) return *window;
        throw std::runtime_error("no PDF scroll area");
    }

    void pointer(ImVec2 at, bool down) {
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = down;
        frame();
    }

    // Wheel notches over the middle of the page (negative: towards the page's end).
    void wheel(float notches) {
        ImGui::GetIO().MousePos = ImVec2(450.0f, 350.0f);
        ImGui::GetIO().MouseWheel = notches;
        frame();
    }

    pdf_fixture::TempFolder folder_{"pdf-view"};
    HeadlessUi ui_;
    App app_;
    double time_ = 0.0;
};

}  // namespace

TEST_F(PdfViewTest, PagingKeysStopAtBothEnds) {
    struct Case {
        const char* name;
        std::size_t start;
        std::vector<Key> keys;
        std::size_t expected;
    };
    const Case CASES[] = {
        {"left on the first page", 0, {Key::Left}, 0},
        {"page up on the first page", 0, {Key::PageUp}, 0},
        {"right", 0, {Key::Right}, 1},
        {"page down", 1, {Key::PageDown}, 2},
        {"right on the last page", 2, {Key::Right}, 2},
        {"page down on the last page", 2, {Key::PageDown}, 2},
        {"left", 2, {Key::Left}, 1},
        {"left and right on the first page", 0, {Key::Right, Key::Left}, 1},
        {"left and right in the middle", 1, {Key::Left, Key::Right}, 1},
        {"left and page up together step once", 2, {Key::Left, Key::PageUp}, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        pdf().current_page = c.start;
        frame(c.keys);
        EXPECT_EQ(pdf().current_page, c.expected);
    }
}

TEST_F(PdfViewTest, PagesUploadOnFirstDisplayOnly) {
    frame();
    EXPECT_EQ(upload_names(), std::vector<std::string>{"pdf_0"});
    EXPECT_EQ(ui_.textures.uploads[0].width, 1400u);
    EXPECT_EQ(ui_.textures.uploads[0].height, 1981u);
    settled_frame({Key::Right});
    frame({Key::Left});
    frame({Key::Right});
    frame();
    EXPECT_EQ(upload_names(), (std::vector<std::string>{"pdf_0", "pdf_1"}));
    const CachedPage* third = pdf().pages->page(2);
    EXPECT_TRUE(third == nullptr || !third->texture) << "a page never shown is never uploaded";
}

// R turns the page as it is drawn: nothing is uploaded again, on this page or the next.
TEST_F(PdfViewTest, RotationTurnsThePageWithoutUploadingIt) {
    frame();
    const Rect upright = drawn_page();
    EXPECT_NEAR(upright.height() / upright.width(), 1981.0 / 1400.0, 0.01);

    frame({Key::R});
    EXPECT_EQ(pdf().rotation, 90);
    EXPECT_EQ(upload_names(), std::vector<std::string>{"pdf_0"});
    const Rect turned = drawn_page();
    // Refitted to the width: the whole view's now that the page is shorter than the view,
    // where the upright page left room for the vertical bar.
    EXPECT_NEAR(turned.width(), upright.width() + ImGui::GetStyle().ScrollbarSize, 0.5);
    EXPECT_NEAR(turned.height() / turned.width(), 1400.0 / 1981.0, 0.01);
    EXPECT_NE(pdf_status_text(pdf()).find("  90°  "), std::string::npos);

    settled_frame({Key::Right});  // later pages are turned too, as drawn
    EXPECT_EQ(ui_.textures.uploads.back().name, "pdf_1");
    EXPECT_EQ(ui_.textures.uploads.back().width, 1400u);
    EXPECT_NEAR(drawn_page().height() / drawn_page().width(), 1400.0 / 1981.0, 0.01);

    frame({Key::R});
    frame({Key::F}, 2.5f);
    EXPECT_EQ(pdf().rotation, 0);
    EXPECT_EQ(pdf().zoom, 1.0f);
    EXPECT_EQ(upload_names(), (std::vector<std::string>{"pdf_0", "pdf_1"}));
}

// A page the engine could not render is a sheet of the page's shape that says why, turned with
// the view, never uploaded, and told in a notice.
TEST_F(PdfViewTest, APlaceholderPageKeepsItsShapeAndIsNotUploaded) {
    pdf_fixture::write_file(folder_ / "slow.pdf", pdf_fixture::make_slow_middle_page_pdf(400'000));
    app_.document = document_from(load_pdf_document(folder_ / "slow.pdf"));
    ASSERT_TRUE(std::holds_alternative<PdfDoc>(*app_.document));
    frame({Key::Right});
    ASSERT_TRUE(pdf().pages->busy());
    pdf().pages->client().kill_process();  // as in a crash of the engine while it renders the page
    settled_frame();
    ASSERT_NE(pdf().pages->page(1), nullptr);
    ASSERT_EQ(pdf().pages->page(1)->placeholder, PDF_ENGINE_ENDED_TEXT);
    EXPECT_EQ(app_.notice, "2ページ目: " + std::string(PDF_ENGINE_ENDED_TEXT));

    struct Case {
        const char* name;
        std::vector<Key> keys;
        float aspect;  // height / width of the scroll area's content
    };
    const Case CASES[] = {
        {"upright", {}, 1981.0f / 1400.0f},
        {"turned", {Key::R}, 1400.0f / 1981.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        frame(c.keys);
        frame();
        EXPECT_EQ(pdf().current_page, 1u);
        const ImVec2 content = scroll_area().ContentSize;
        EXPECT_NEAR(content.y / content.x, c.aspect, 0.01);
        EXPECT_FALSE(pdf().pages->page(1)->texture.has_value());
    }
    for (const std::string& name : upload_names()) EXPECT_NE(name, "pdf_1");
}

TEST_F(PdfViewTest, ZoomScalesTheWidthWithinItsLimits) {
    frame();
    const float fitted = drawn_page().width();
    frame({}, 2.0f);
    EXPECT_EQ(pdf().zoom, 2.0f);
    EXPECT_NEAR(drawn_page().width(), 2 * fitted, 0.5);
    frame({}, 100.0f);
    EXPECT_EQ(pdf().zoom, 8.0f);
    frame({}, 0.0001f);
    EXPECT_FLOAT_EQ(pdf().zoom, 0.1f);
    frame({Key::F});
    EXPECT_EQ(pdf().zoom, 1.0f);
    EXPECT_NEAR(drawn_page().width(), fitted, 0.5);
}

// At zoom 1 a page fills the width beside the vertical bar when it is taller than the view,
// the whole width when it is not, and no horizontal bar shows; frame after frame the same.
TEST_F(PdfViewTest, PageFitsTheWidthLeftBesideTheBars) {
    const ImVec2 view(900.0f - 2.0f * ImGui::GetStyle().WindowPadding.x, 700.0f - 2.0f * ImGui::GetStyle().WindowPadding.y);
    const float bar = ImGui::GetStyle().ScrollbarSize;
    struct Case {
        const char* name;
        std::vector<Key> keys;
        float zoom_factor;
        float width;
        bool vertical_bar;
        bool horizontal_bar;
    };
    const Case CASES[] = {
        {"a tall page beside the vertical bar", {}, 1.0f, view.x - bar, true, false},
        {"zoomed in, both bars", {}, 2.0f, 2.0f * (view.x - bar), true, true},
        {"back to the fit", {Key::F}, 1.0f, view.x - bar, true, false},
        {"zoomed out, the page fits whole", {}, 0.25f, 0.25f * view.x, false, false},
        {"turned, a page shorter than the view takes the whole width", {Key::R}, 4.0f, view.x, false, false},
        {"turned and zoomed in", {}, 2.0f, 2.0f * (view.x - bar), true, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        frame(c.keys, c.zoom_factor);
        for (int repeat = 0; repeat < 3; ++repeat) {
            frame();
            EXPECT_NEAR(drawn_page().width(), c.width, 0.01);
            EXPECT_EQ(scroll_area().ScrollbarY, c.vertical_bar);
            EXPECT_EQ(scroll_area().ScrollbarX, c.horizontal_bar);
        }
    }
}

// Dragging the page with the primary button scrolls both ways, the page following the pointer;
// a press that does not move scrolls nothing.
TEST_F(PdfViewTest, DraggingThePageScrollsIt) {
    frame({}, 2.0f);
    frame();
    pointer(ImVec2(500.0f, 500.0f), false);
    pointer(ImVec2(500.0f, 500.0f), true);
    pointer(ImVec2(502.0f, 498.0f), true);
    pointer(ImVec2(502.0f, 498.0f), false);
    EXPECT_EQ(scroll_area().Scroll.x, 0.0f);
    EXPECT_EQ(scroll_area().Scroll.y, 0.0f);

    pointer(ImVec2(500.0f, 500.0f), true);
    pointer(ImVec2(400.0f, 300.0f), true);
    pointer(ImVec2(200.0f, 200.0f), true);
    pointer(ImVec2(200.0f, 200.0f), false);
    EXPECT_EQ(scroll_area().Scroll.x, 300.0f);
    EXPECT_EQ(scroll_area().Scroll.y, 300.0f);
    const Rect page = drawn_page();
    EXPECT_NEAR(page.x0, ImGui::GetStyle().WindowPadding.x - 300.0f, 0.01);

    pointer(ImVec2(200.0f, 200.0f), true);  // and back past the start, where it stops
    pointer(ImVec2(900.0f, 900.0f), true);
    pointer(ImVec2(900.0f, 900.0f), false);
    EXPECT_EQ(scroll_area().Scroll.x, 0.0f);
    EXPECT_EQ(scroll_area().Scroll.y, 0.0f);
}

TEST_F(PdfViewTest, StatusLineText) {
    struct Case {
        std::size_t page;
        float zoom;
        std::uint16_t rotation;
        std::uint64_t size;
        std::string expected;
    };
    const Case CASES[] = {
        {2, 1.5f, 0, 1258291, "3 / 3ページ  150%  1.2 MB"},
        {0, 1.0f, 270, 512, "1 / 3ページ  100%  270°  512 B"},
        {1, 0.125f, 0, 2048, "2 / 3ページ  12%  2.0 KB"},  // 12.5 rounds to even
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.expected);
        pdf().current_page = c.page;
        pdf().zoom = c.zoom;
        pdf().rotation = c.rotation;
        pdf().file_size = c.size;
        EXPECT_EQ(pdf_status_text(pdf()), c.expected);
    }
}

TEST_F(PdfViewTest, PagesBeyondTheTextureLimitAreTiled) {
    ui_.textures.max_size = 1000;
    frame();
    EXPECT_EQ(upload_names(), (std::vector<std::string>{"pdf_0_0_0", "pdf_0_0_1", "pdf_0_1_0", "pdf_0_1_1"}));
    for (const auto& upload : ui_.textures.uploads) {
        EXPECT_LE(upload.width, 1000u);
        EXPECT_LE(upload.height, 1000u);
    }
    // Tiles overlap by a pixel on each inner edge, so the second ones start at 998, not 1000.
    EXPECT_EQ(ui_.textures.uploads[3].width, 402u);
    EXPECT_EQ(ui_.textures.uploads[3].height, 983u);
    const Rect page = drawn_page();
    EXPECT_NEAR(page.height() / page.width(), 1981.0 / 1400.0, 0.01);
}

// Whichever key changes the page, and from wherever on the page, the new page shows its top;
// Home and End go to the top of the first and the last page.
TEST_F(PdfViewTest, APageChangeShowsTheTopOfTheNewPage) {
    struct Case {
        const char* name;
        std::size_t start;
        float notches;  // scrolled down the start page first
        Key key;
        std::size_t expected;
    };
    const Case CASES[] = {
        {"right from mid-page", 0, -3.0f, Key::Right, 1},
        {"page down from the bottom", 1, -100.0f, Key::PageDown, 2},
        {"left from the bottom", 2, -100.0f, Key::Left, 1},
        {"page up from mid-page", 1, -3.0f, Key::PageUp, 0},
        {"end from mid-page", 0, -3.0f, Key::End, 2},
        {"home from the bottom", 2, -100.0f, Key::Home, 0},
        {"home on the first page", 0, -3.0f, Key::Home, 0},
    };
    frame({}, 2.0f);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        pdf().current_page = c.start;
        frame();
        wheel(c.notches);
        frame();
        ASSERT_GT(scroll_area().Scroll.y, 0.0f);
        frame({c.key});
        EXPECT_EQ(pdf().current_page, c.expected);
        EXPECT_EQ(scroll_area().Scroll.y, 0.0f);
    }
}

// The wheel stops at the end of a page; three more notches, each within half a second of the
// last, go on to the next page's top, and as many at the top go back to the previous page's
// bottom.
TEST_F(PdfViewTest, TheWheelGoesOnToTheNextPageAfterAResistance) {
    frame();
    wheel(-100.0f);  // one flick runs into the end and stops there
    frame();
    EXPECT_EQ(pdf().current_page, 0u);
    const float bottom = scroll_area().ScrollMax.y;
    ASSERT_GT(bottom, 0.0f);
    EXPECT_EQ(scroll_area().Scroll.y, bottom);

    wheel(-1.0f);
    wheel(-1.0f);
    EXPECT_EQ(pdf().current_page, 0u);
    time_ += 1.0;  // a pause: the count starts again
    wheel(-1.0f);
    wheel(-1.0f);
    EXPECT_EQ(pdf().current_page, 0u);
    wheel(-1.0f);
    frame();
    EXPECT_EQ(pdf().current_page, 1u);
    EXPECT_EQ(scroll_area().Scroll.y, 0.0f);

    wheel(1.0f);  // at the top of the new page the way back has its resistance too
    wheel(1.0f);
    EXPECT_EQ(pdf().current_page, 1u);
    wheel(1.0f);
    frame();
    EXPECT_EQ(pdf().current_page, 0u);
    EXPECT_EQ(scroll_area().Scroll.y, bottom);

    pdf().current_page = 2;  // and the last page's end goes nowhere
    frame({Key::End});
    wheel(-100.0f);
    for (int notch = 0; notch < 4; ++notch) wheel(-1.0f);
    EXPECT_EQ(pdf().current_page, 2u);
}

// A drag that keeps pulling the page up past its end turns to the next page the same way.
TEST_F(PdfViewTest, ADragPastTheEndGoesOnToTheNextPage) {
    frame();
    wheel(-100.0f);
    frame();
    pointer(ImVec2(450.0f, 600.0f), false);
    pointer(ImVec2(450.0f, 600.0f), true);
    pointer(ImVec2(450.0f, 550.0f), true);
    EXPECT_EQ(pdf().current_page, 0u);
    for (float y = 500.0f; y > 0.0f; y -= 50.0f) pointer(ImVec2(450.0f, y), true);
    pointer(ImVec2(450.0f, 0.0f), false);
    EXPECT_EQ(pdf().current_page, 1u);
}

TEST_F(PdfViewTest, FResetsTheScroll) {
    frame({}, 2.0f);
    frame();
    pointer(ImVec2(500.0f, 500.0f), true);
    pointer(ImVec2(400.0f, 300.0f), true);
    pointer(ImVec2(200.0f, 200.0f), true);
    pointer(ImVec2(200.0f, 200.0f), false);
    ASSERT_GT(scroll_area().Scroll.x, 0.0f);
    ASSERT_GT(scroll_area().Scroll.y, 0.0f);
    frame({Key::F});
    EXPECT_EQ(scroll_area().Scroll.x, 0.0f);
    EXPECT_EQ(scroll_area().Scroll.y, 0.0f);
    EXPECT_EQ(pdf().zoom, 1.0f);
}

// Zoomed out, the page sits in the middle of the view's width, not at its left edge.
TEST_F(PdfViewTest, ANarrowPageIsCentred) {
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float view = 900.0f - 2.0f * padding;
    frame({}, 0.25f);
    frame();
    const Rect page = drawn_page();
    EXPECT_NEAR(page.width(), 0.25f * view, 0.01);
    EXPECT_NEAR(page.x0 - padding, view - page.x1 + padding, 1.0);
}

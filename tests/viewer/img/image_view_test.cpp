/*
 * Drives the image view through a headless ImGui, one frame for each call of `run`, and checks the
 * zoom, pan, rotation and status text it leaves in the document. A test makes a document, which
 * uploads its texture, runs a first frame to fit the picture, and then feeds input frame by frame.
 * State carries over between frames in the document and in ImGui, so the order of the calls
 * matters. Texture traffic and draw data show what was uploaded and drawn.
 */
#include "viewer/img/image_view.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include "headless/headless.h"
#include "viewer/img/checkerboard.h"
#include "viewer/img/picture.h"
#include "viewer/view_area.h"

namespace {

// The expected zooms below follow from this size: a 16 x 16 picture fits at the smaller of 900 /
// 16 = 56.25 and 650 / 16 = 40.625.
constexpr float AREA_WIDTH = 900.0f;
constexpr float AREA_HEIGHT = 650.0f;

// Pixel i holds the value i in all four bytes' low byte, so positions can be traced.
PixelImage numbered_image(std::uint32_t width, std::uint32_t height) {
    PixelImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        // The index is split over the first two bytes: pixel 300 stores 44 and 1. It repeats after
        // 65536 pixels.
        image.pixels[i * 4] = static_cast<std::uint8_t>(i);
        image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
        image.pixels[i * 4 + 3] = 255;
    }
    return image;
}

struct Input {
    std::vector<KeyPress> keys;
    // The centre of the area, so a default input points at the picture without touching it.
    ImVec2 mouse{450.0f, 325.0f};
    float wheel = 0.0f;  // notches
    bool ctrl = false;
    bool mouse_down = false;
};

class ImageViewTest : public testing::Test {
protected:
    ImageDoc document_for(std::uint32_t width, std::uint32_t height) {
        ImageDoc document;
        document.image = numbered_image(width, height);
        // Uploads happen here, so a test that counts them takes its starting number after this
        // call.
        set_displayed_picture(document, ui_.textures, document.image);
        // 2.5 times 1048576 bytes, shown as "2.5 MB" in the status text.
        document.file_size = 2621440;
        return document;
    }

    // One frame of the view alone, in a borderless window the size of the area.
    std::string run(ImageDoc& document, const Input& input = {}) {
        // Time moves on by 0.1 s a call, so no two frames share a time stamp.
        Frame frame = ui_.make_frame(time_ += 0.1);
        frame.input.key_presses = input.keys;
        frame.input.ctrl = input.ctrl;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = input.mouse;
        io.MouseWheel = input.wheel;
        io.MouseDown[0] = input.mouse_down;
        // The control key is set both in the frame's own input and in ImGui's, to keep the two in
        // agreement.
        io.KeyCtrl = input.ctrl;
        ui_.run_frame(frame, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(AREA_WIDTH, AREA_HEIGHT));
            // Without padding the remaining area equals the whole window, which the expected
            // numbers assume.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            // A drag must reach the view and not move the window, hence the flag against moving.
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            show_image_view(frame, document, remaining_view_area());
            ImGui::End();
            ImGui::PopStyleVar();
        });
        return image_status_text(document);
    }

    HeadlessUi ui_{AREA_WIDTH, AREA_HEIGHT};
    double time_ = 0.0;
};

// The picture position under screen point `p`, in image pixels.
ImVec2 picture_point(const ImageDoc& document, ImVec2 p) {
    // The picture is centred in the area and then shifted by the pan. At 300 x 200 and zoom 3 with
    // no pan, the left edge is 450 - 450 = 0 and the top is 325 - 300 = 25. The zoom must not be
    // zero, as the result is divided by it.
    const float left = AREA_WIDTH / 2 + document.pan.x - document.zoom * document.display_width / 2;
    const float top = AREA_HEIGHT / 2 + document.pan.y - document.zoom * document.display_height / 2;
    return ImVec2((p.x - left) / document.zoom, (p.y - top) / document.zoom);
}

}  // namespace

TEST(FitZoom, TakesTheSmallerQuotientAndSkipsNaN) {
    EXPECT_FLOAT_EQ(fit_zoom(900, 650, 16, 16), 40.625f);
    EXPECT_FLOAT_EQ(fit_zoom(900, 650, 4, 4), 162.5f);
    EXPECT_FLOAT_EQ(fit_zoom(0, 650, 16, 16), 0.0f);
    EXPECT_FLOAT_EQ(fit_zoom(0, 0, 0, 16), 0.0f);  // 0/0 across gives way to 0/16
}

TEST_F(ImageViewTest, FirstFrameFitsAndCentres) {
    ImageDoc icon = document_for(16, 16);
    // A leftover pan, to show that the first fit clears it.
    icon.pan = Vec2{30, 40};
    run(icon);
    EXPECT_FLOAT_EQ(icon.zoom, 40.625f);
    EXPECT_FLOAT_EQ(icon.pan.x, 0.0f);
    EXPECT_FLOAT_EQ(icon.pan.y, 0.0f);

    // Here the width decides: 900 / 1800 = 0.5 against 650 / 650 = 1.
    ImageDoc large = document_for(1800, 650);
    run(large);
    EXPECT_FLOAT_EQ(large.zoom, 0.5f);
}

TEST_F(ImageViewTest, WheelZoomKeepsThePointUnderThePointer) {
    ImageDoc document = document_for(300, 200);
    run(document);
    // Away from the centre on both axes. At the centre an unpanned picture would keep its point
    // even if the pan were not adjusted.
    const ImVec2 pointer(610.0f, 200.0f);
    const ImVec2 before = picture_point(document, pointer);
    const float fitted = document.zoom;
    run(document, Input{{}, pointer, 1.0f});
    EXPECT_NEAR(document.zoom, fitted * (1.0f + WHEEL_ZOOM_PER_POINT * WHEEL_POINTS_PER_NOTCH), 1e-4f);
    // Different amounts in both directions, so an error in the pan would add up before the final
    // comparison.
    run(document, Input{{}, pointer, 2.0f});
    run(document, Input{{}, pointer, -1.0f});
    const ImVec2 after = picture_point(document, pointer);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
}

TEST_F(ImageViewTest, WheelLimitsApplyOnlyAfterTheFit) {
    struct Case {
        float wheel;
        float expected;
    };
    // A 4 x 4 image fits at 162.5; the first wheel step in either direction clamps to 64.
    for (const Case c : {Case{1.0f, 64.0f}, Case{-1.0f, 64.0f}}) {
        SCOPED_TRACE(c.wheel);
        ImageDoc tiny = document_for(4, 4);
        run(tiny);
        EXPECT_FLOAT_EQ(tiny.zoom, 162.5f);
        run(tiny, Input{{}, {450, 325}, c.wheel});
        EXPECT_FLOAT_EQ(tiny.zoom, c.expected);
    }
    // A fitted zoom of 0.005 rises to 0.01 even when zooming out.
    ImageDoc huge = document_for(4, 4);
    // Only the displayed size is changed, which spares a huge pixel buffer: 900 / 180000 and 650 /
    // 130000 both give 0.005.
    huge.display_width = 180000.0f;
    huge.display_height = 130000.0f;
    run(huge);
    EXPECT_FLOAT_EQ(huge.zoom, 0.005f);
    run(huge, Input{{}, {450, 325}, -1.0f});
    EXPECT_FLOAT_EQ(huge.zoom, 0.01f);
}

TEST_F(ImageViewTest, WheelOutsideTheAreaOrWithCtrlLeavesZoomAlone) {
    ImageDoc document = document_for(300, 200);
    run(document);
    const float fitted = document.zoom;
    run(document, Input{{}, {450, 690}, 1.0f});  // below the area, still inside the display
    EXPECT_FLOAT_EQ(document.zoom, fitted);
    run(document, Input{{}, {450, 325}, 1.0f, true});
    EXPECT_FLOAT_EQ(document.zoom, fitted);
}

TEST_F(ImageViewTest, DragMovesThePictureAndFBringsItBack) {
    ImageDoc document = document_for(300, 200);
    run(document);
    // At the fitted zoom of 3 the picture covers y from 25 to 625, so this press lies just above
    // it.
    run(document, Input{{}, {20, 20}, 0, false, true});  // press outside the picture
    run(document, Input{{}, {520, 620}, 0, false, true});
    // Leaves the area to the right, and the drag goes on: 500 + 1000 = 1500 across, while 600 down
    // stays.
    run(document, Input{{}, {1520, 620}, 0, false, true});
    EXPECT_FLOAT_EQ(document.pan.x, 1500.0f);
    EXPECT_FLOAT_EQ(document.pan.y, 600.0f);
    // Ends the drag in a frame of its own, so the pointer's jump back to the centre in the next
    // one moves nothing.
    run(document, Input{{}, {1520, 620}, 0, false, false});
    const auto uploads = ui_.textures.uploads.size();
    run(document, Input{{KeyPress{Key::F}}});
    EXPECT_FLOAT_EQ(document.pan.x, 0.0f);
    EXPECT_FLOAT_EQ(document.pan.y, 0.0f);
    EXPECT_EQ(ui_.textures.uploads.size(), uploads);  // F at 0 degrees uploads nothing
}

// A turn is drawn, not made: the texture uploaded at load stays, unturned, through every R
// and F, and only the displayed size swaps.
TEST_F(ImageViewTest, RTurnsAndRefitsFourTimesThenFUndoes) {
    // Upright, 900 / 1920 = 0.469 is the smaller quotient and reads 47%. Turned by a quarter, 650
    // / 1920 = 0.339 is, and reads 34%.
    ImageDoc document = document_for(1920, 1080);
    document.file_size = 2621440;
    EXPECT_EQ(run(document), "1920×1080  47%  2.5 MB");
    const std::size_t uploads = ui_.textures.uploads.size();
    ASSERT_EQ(document.texture.tiles.size(), 1u);
    const TextureId texture = document.texture.tiles[0].texture.id();
    const char* expected[] = {"1080×1920  34%  90°  2.5 MB", "1920×1080  47%  180°  2.5 MB",
                              "1080×1920  34%  270°  2.5 MB", "1920×1080  47%  2.5 MB"};
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        // Set off centre before each turn, so the zero below proves that R fits the picture again.
        document.pan = Vec2{5, 5};
        EXPECT_EQ(run(document, Input{{KeyPress{Key::R}}}), text);
        EXPECT_FLOAT_EQ(document.pan.x, 0.0f);
        ASSERT_EQ(document.texture.tiles.size(), 1u);
        EXPECT_EQ(document.texture.tiles[0].texture.id(), texture);
        EXPECT_EQ(document.texture.tiles[0].texture.width(), 1920u);
    }
    run(document, Input{{KeyPress{Key::R}}});
    run(document, Input{{KeyPress{Key::R}}});
    EXPECT_EQ(document.rotation, 180);
    EXPECT_EQ(run(document, Input{{KeyPress{Key::F}}}), "1920×1080  47%  2.5 MB");
    EXPECT_EQ(document.rotation, 0);
    EXPECT_EQ(ui_.textures.uploads.size(), uploads);
    EXPECT_TRUE(ui_.textures.releases.empty());
    EXPECT_EQ(ui_.textures.live, 1u);
}

// The checkerboard shows through transparency, so only a picture that has some gets one.
TEST_F(ImageViewTest, CheckerboardOnlyBehindPicturesWithAlpha) {
    for (const bool has_alpha : {true, false}) {
        SCOPED_TRACE(has_alpha);
        ImageDoc document = document_for(300, 200);
        // Only the flag differs; the pixels are opaque in both cases, so it alone decides whether
        // the board is drawn.
        document.image.has_alpha = has_alpha;
        run(document);
        int light = 0, dark = 0;
        const ImDrawData& data = *ImGui::GetDrawData();
        // Counts vertices by colour over all draw lists, which finds the board without knowing
        // where its squares lie.
        for (int l = 0; l < data.CmdListsCount; ++l)
            for (const ImDrawVert& vertex : data.CmdLists[l]->VtxBuffer) {
                light += vertex.col == CHECKER_LIGHT;
                dark += vertex.col == CHECKER_DARK;
            }
        EXPECT_EQ(light > 0, has_alpha);
        EXPECT_EQ(dark > 0, has_alpha);
    }
}

// Up to 400 % the picture is filtered; beyond, every tile is drawn with nearest sampling.
TEST_F(ImageViewTest, NearestSamplingAboveFourHundredPercent) {
    struct Case {
        float zoom;
        bool nearest;
    };
    const Case CASES[] = {{0.5f, false}, {1.0f, false}, {4.0f, false}, {4.01f, true}, {20.0f, true}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.zoom);
        ImageDoc document = document_for(300, 200);
        // A zoom set before the first frame is kept and not replaced by the fit, which would be 3
        // for this picture.
        document.zoom = c.zoom;
        // Empties the record, so it holds the draws of this case alone.
        ui_.textures.nearest_draws.clear();
        run(document);
        const std::vector<TextureId> expected =
            c.nearest ? std::vector<TextureId>{document.texture.tiles[0].texture.id()} : std::vector<TextureId>{};
        // One entry at most, since this picture has a single tile.
        EXPECT_EQ(ui_.textures.nearest_draws, expected);
        EXPECT_EQ(ui_.textures.nearest_open, 0);
    }
}

TEST_F(ImageViewTest, ZeroSizedAreaFitsAtZero) {
    ImageDoc document = document_for(10, 10);
    Frame frame = ui_.make_frame(1.0);
    ui_.run_frame(frame, [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        // ImGui enlarges a window to the style's minimum size, so that must be zero as well for
        // the area to be empty.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
        ImGui::Begin("empty", nullptr, ImGuiWindowFlags_NoDecoration);
        show_image_view(frame, document, remaining_view_area());
        ImGui::End();
        // Takes back both style changes made above.
        ImGui::PopStyleVar(2);
    });
    EXPECT_FLOAT_EQ(document.zoom, 0.0f);
}

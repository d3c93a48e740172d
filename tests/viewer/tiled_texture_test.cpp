/*
 * Uploads blank pictures through a recording store capped at 64-pixel textures, then checks how
 * they were split, named and drawn. The picture size decides the path: one that fits the cap stays
 * a single tile, a larger one becomes a grid. The drawing test runs the same 200 by 70 split
 * through a headless window and reads the emitted vertices back, so it depends on the tile order
 * matching the quad order.
 */
#include "viewer/tiled_texture.h"

#include <gtest/gtest.h>

#include "codec/quarter_turn.h"
#include "headless/headless.h"

namespace {

PixelImage blank_image(std::uint32_t width, std::uint32_t height) {
    // Widening the first factor makes the whole product size_t, so a large picture can't wrap in
    // 32 bits. At 4 bytes a pixel, 200 by 70 gives 56000 zeroed bytes.
    return PixelImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
}

}  // namespace

TEST(UploadTiledTexture, SplitsLargePicturesIntoOverlappingTilesThatCoverItOnce) {
    RecordingTextureStore store;
    store.max_size = 64;
    const TiledTexture tiled = upload_tiled_texture(store, "img", blank_image(200, 70));
    ASSERT_EQ(tiled.tiles.size(), 8u);  // 4 across (steps of 62), 2 down
    EXPECT_EQ(tiled.width, 200u);
    EXPECT_EQ(tiled.height, 70u);
    // One counter per picture pixel: a gap between drawn parts would leave a 0, a doubled column
    // or row a 2.
    std::vector<int> covered(200 * 70, 0);
    for (const TextureTile& tile : tiled.tiles) {
        EXPECT_LE(tile.texture.width(), 64u);
        EXPECT_LE(tile.texture.height(), 64u);
        // The drawn part lies inside the texture, with a neighbour pixel for filtering on inner edges.
        EXPECT_GE(tile.draw_x0, tile.x);
        EXPECT_LE(tile.draw_x1, tile.x + tile.texture.width());
        EXPECT_LE(tile.draw_y1, tile.y + tile.texture.height());
        // The picture's own edge at 200 has no neighbour pixel, so equality is allowed there and
        // the strict test covers inner edges only.
        if (tile.draw_x1 < 200) {
            EXPECT_LT(tile.draw_x1, tile.x + tile.texture.width());
        }
        if (tile.draw_x0 > 0) {
            EXPECT_GT(tile.draw_x0, tile.x);
        }
        for (std::uint32_t y = tile.draw_y0; y < tile.draw_y1; ++y)
            for (std::uint32_t x = tile.draw_x0; x < tile.draw_x1; ++x) ++covered[y * 200 + x];
    }
    // ASSERT stops at the first bad pixel instead of reporting up to 14000 of them.
    for (int count : covered) ASSERT_EQ(count, 1);
    EXPECT_EQ(store.live, 8u);

    // Exactly at the limit in both directions still means one texture, with no split.
    const TiledTexture single = upload_tiled_texture(store, "img", blank_image(64, 64));
    EXPECT_EQ(single.tiles.size(), 1u);
}

TEST(UploadTiledTexture, NamesTilesByRowAndColumn) {
    struct Case {
        std::uint32_t width, height;
        std::vector<std::string> names;
    };
    // A single tile keeps the bare name. Otherwise the row comes first: 100 by 40 is too wide
    // only, so its second tile is row 0, column 1.
    const Case CASES[] = {
        {64, 64, {"pdf_3"}},
        {100, 40, {"pdf_3_0_0", "pdf_3_0_1"}},
        {40, 100, {"pdf_3_0_0", "pdf_3_1_0"}},
        {100, 100, {"pdf_3_0_0", "pdf_3_0_1", "pdf_3_1_0", "pdf_3_1_1"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RecordingTextureStore store;
        store.max_size = 64;
        const TiledTexture tiled = upload_tiled_texture(store, "pdf_3", blank_image(c.width, c.height));
        std::vector<std::string> names;
        for (const TextureUpload& upload : store.uploads) names.push_back(upload.name);
        // Comparing whole vectors also fixes the upload order, row by row.
        EXPECT_EQ(names, c.names);
    }
}

// Turned, every tile of a picture too large for one texture lands where quarter_turn would put
// its pixels: each corner's texture coordinates name the picture point that turn_point maps to
// that corner, and the tiles' areas add up to the picture's, inside the turned outline.
TEST(DrawTiledTexture, TurnedTilesShowThePictureTurned) {
    HeadlessUi ui(400.0f, 400.0f);
    ui.textures.max_size = 64;
    const TiledTexture tiled = upload_tiled_texture(ui.textures, "img", blank_image(200, 70));
    ASSERT_EQ(tiled.tiles.size(), 8u);
    for (const std::uint16_t degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        // With this origin and scale the picture ends at x = 320 unturned and y = 330 on its side,
        // so it fits the 400 by 400 window either way.
        const ImVec2 origin(20.0f, 30.0f);
        constexpr float SCALE = 1.5f;
        Frame frame = ui.make_frame();
        ui.run_frame(frame, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 400));
            ImGui::Begin("tiles", nullptr, ImGuiWindowFlags_NoDecoration);
            ImDrawList& painter = *ImGui::GetWindowDrawList();
            // The window itself may already have added vertices, so the tiles' quads are counted
            // from here.
            const int first = painter.VtxBuffer.Size;
            draw_tiled_texture(ui.textures, painter, tiled, origin, SCALE, TileDrawing{degrees, false});
            ASSERT_EQ(painter.VtxBuffer.Size - first, 4 * 8);  // one quad per tile, none left out
            const bool swap = turn_swaps_sides(degrees);
            const float turned_width = swap ? 70.0f : 200.0f, turned_height = swap ? 200.0f : 70.0f;
            float area = 0.0f;
            for (std::size_t t = 0; t < tiled.tiles.size(); ++t) {
                const TextureTile& tile = tiled.tiles[t];
                const ImDrawVert* quad = &painter.VtxBuffer[first + 4 * static_cast<int>(t)];
                for (int k = 0; k < 4; ++k) {
                    // Texture coordinates are fractions of the tile's texture, so scaling by its
                    // size and adding the tile's offset gives a picture point: u = 0.5 in a
                    // 64-wide tile at x = 0 is picture x = 32.
                    const float x = static_cast<float>(tile.x) + quad[k].uv.x * static_cast<float>(tile.texture.width());
                    const float y = static_cast<float>(tile.y) + quad[k].uv.y * static_cast<float>(tile.texture.height());
                    const TurnedPoint p = turn_point(x, y, 200.0f, 70.0f, degrees);
                    EXPECT_NEAR(quad[k].pos.x, origin.x + SCALE * p.x, 1e-3f);
                    EXPECT_NEAR(quad[k].pos.y, origin.y + SCALE * p.y, 1e-3f);
                    EXPECT_GE(quad[k].pos.x, origin.x - 1e-3f);
                    EXPECT_LE(quad[k].pos.x, origin.x + SCALE * turned_width + 1e-3f);
                    EXPECT_GE(quad[k].pos.y, origin.y - 1e-3f);
                    EXPECT_LE(quad[k].pos.y, origin.y + SCALE * turned_height + 1e-3f);
                }
                // Corners 0 and 2 are opposite, and abs drops the sign that a turn can give the
                // product.
                area += std::abs((quad[2].pos.x - quad[0].pos.x) * (quad[2].pos.y - quad[0].pos.y));
            }
            // 1.5 * 1.5 * 200 * 70 = 31500; tiles drawn over each other would raise the sum, gaps
            // would lower it.
            EXPECT_NEAR(area, SCALE * SCALE * 200.0f * 70.0f, 1e-2f);
            ImGui::End();
        });
    }
}

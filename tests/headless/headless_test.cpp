#include <gtest/gtest.h>

#include "headless/headless.h"

// The real window's renderer draws from any vertex offset, so ImGui splits a draw list past
// 65,535 vertices instead of asserting on its 16-bit indices; the windowless frames must run
// the same way, or a frame the window draws fine aborts a test or the bench.
TEST(HeadlessUi, FrameWithMoreVerticesThan16BitIndicesReach) {
    HeadlessUi ui(900.0f, 700.0f);
    Frame frame = ui.make_frame(0.0);
    constexpr int SQUARES = 30000;  // 4 vertices each
    ui.run_frame(frame, [] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        for (int i = 0; i < SQUARES; ++i) {
            const ImVec2 min(static_cast<float>(i % 300) * 3.0f, static_cast<float>(i / 300) * 3.0f);
            painter.AddRectFilled(min, ImVec2(min.x + 2.0f, min.y + 2.0f), IM_COL32_WHITE);
        }
        ImGui::End();
    });
    const ImDrawData* drawn = ImGui::GetDrawData();
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->TotalVtxCount, 4 * SQUARES);
    bool offset_used = false;
    for (int l = 0; l < drawn->CmdListsCount; ++l)
        for (const ImDrawCmd& command : drawn->CmdLists[l]->CmdBuffer) offset_used |= command.VtxOffset > 0;
    EXPECT_TRUE(offset_used);
}

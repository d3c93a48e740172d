#include "viewer/status_line.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "document/document.h"
#include "headless/headless.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/img/picture.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

TEST(FormatFileSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* expected;
    };
    const Case CASES[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.2 KB"},  // exactly 1.25: the tie goes to the even digit
        {1536, "1.5 KB"},
        {1331, "1.3 KB"},  // 1.2998...
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5452595, "5.2 MB"},
        {5ull << 30, "5120.0 MB"},
        {UINT64_MAX, "17592186044416.0 MB"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(format_file_size(c.bytes), c.expected);
    }
}

namespace {

// The view of each kind with content under the bottom-right corner, as the window shows it.
Document document_of(const std::string& kind, const pdf_fixture::TempFolder& folder, TextureStore& textures) {
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "row " + std::to_string(i) + " " + std::string(200, 'w') + "\n";
    if (kind == "csv") {
        std::string csv = "id,name,description,amount\n";
        for (int i = 0; i < 60; ++i) csv += std::to_string(i) + ",name," + std::string(200, 'd') + ",1000\n";
        return document_from(build_csv_document(csv, csv.size()));
    }
    if (kind == "text") {
        TextDoc text;
        text.text = lines;
        text.line_count = 60;
        return text;
    }
    if (kind == "markdown") {
        MarkdownDoc markdown;
        markdown.source = lines;
        markdown.line_count = 60;
        return markdown;
    }
    if (kind == "pdf") {
        const std::filesystem::path path = folder / "page.pdf";
        pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
        return document_from(load_pdf_document(path));
    }
    ImageDoc image;
    image.image = PixelImage{2000, 2000, std::vector<std::uint8_t>(2000u * 2000u * 4u, 255)};
    set_displayed_picture(image, textures, image.image);
    return image;
}

}  // namespace

// The status line covers what lies under it in every view: ImGui paints the draw lists in the
// order of ImDrawData, so nothing may come after the status line's box but its own text.
TEST(StatusLine, PaintedOverTheContentOfEveryView) {
    const pdf_fixture::TempFolder folder("status-line");
    bool pdf_skipped = false;
    for (const std::string kind : {"csv", "text", "markdown", "pdf", "image"}) {
        SCOPED_TRACE(kind);
        if (kind == "pdf" && pdf_engine_missing_on_windows()) {
            pdf_skipped = true;
            continue;
        }
        HeadlessUi ui;
        App app;
        app.document = document_of(kind, folder, ui.textures);
        for (int i = 0; i < 3; ++i) {  // later frames have the glyphs the first ones noted
            Frame frame = ui.make_frame(0.1 * i);
            ui.run(app, frame);
        }
        const ImDrawData& data = *ImGui::GetDrawData();
        int box_list = -1, box_vertex = -1;
        for (int l = 0; l < data.CmdListsCount && box_list < 0; ++l)
            for (int v = 0; v < data.CmdLists[l]->VtxBuffer.Size && box_list < 0; ++v)
                if (data.CmdLists[l]->VtxBuffer[v].col == STATUS_BOX_COLOUR) box_list = l, box_vertex = v;
        ASSERT_GE(box_list, 0) << "no status line painted";
        const ImDrawList& list = *data.CmdLists[box_list];
        int text_vertices = 0;
        for (int v = box_vertex; v < list.VtxBuffer.Size; ++v) {
            const ImU32 colour = list.VtxBuffer[v].col;
            const bool box_edge = colour == IM_COL32(0, 0, 0, 0);  // the rounded box's anti-aliased fringe
            EXPECT_TRUE(colour == STATUS_BOX_COLOUR || box_edge || colour == STATUS_TEXT_COLOUR)
                << "vertex " << v << " painted over the status line";
            text_vertices += colour == STATUS_TEXT_COLOUR;
        }
        EXPECT_GT(text_vertices, 0);
        for (int l = box_list + 1; l < data.CmdListsCount; ++l)
            EXPECT_EQ(data.CmdLists[l]->VtxBuffer.Size, 0) << "list " << l << " is painted over the status line";
    }
    if (pdf_skipped) GTEST_SKIP() << "the other views passed; no pdfium.dll for the PDF view on Windows here";
}

// Nothing under the status line shows through it: every vertex it paints is its text or fully
// opaque, but for the rounded box's anti-aliased fringe, which fades out beyond the box.
TEST(StatusLine, BoxIsOpaque) {
    HeadlessUi ui;
    Frame frame = ui.make_frame();
    int opaque = 0;
    ui.run_frame(frame, [&] {
        ImGui::Begin("status");
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        const int first = painter.VtxBuffer.Size;
        draw_status_line(frame, painter, ImVec2(600.0f, 400.0f), "200000行  14pt  137.2 MB");
        for (int v = first; v < painter.VtxBuffer.Size; ++v) {
            const ImU32 colour = painter.VtxBuffer[v].col;
            if (colour == STATUS_TEXT_COLOUR) continue;
            const ImU32 alpha = (colour >> IM_COL32_A_SHIFT) & 0xFF;
            EXPECT_TRUE(alpha == 255 || alpha == 0) << "vertex " << v << " alpha " << alpha;
            opaque += alpha == 255;
        }
        ImGui::End();
    });
    EXPECT_GT(opaque, 0);
}

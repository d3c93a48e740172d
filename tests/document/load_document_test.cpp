/*
 * Loads real files from a temporary folder and checks the resulting documents, first through the
 * direct load_document call, then through DocumentLoad followed by attach_document. A recording
 * texture store stands in for the GPU, so uploads can be counted.
 */
#include "document/load_document.h"

#include <gtest/gtest.h>

#include <cmath>

#include "headless/headless.h"
#include "shell_command.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

TEST(LoadDocument, TextLoadsAndCountsLines) {
    TempFolder dir("load");
    RecordingTextureStore textures;
    const Document empty = load_document(dir.write("a.txt", ""), textures);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(empty));
    EXPECT_EQ(std::get<TextDoc>(empty).line_count, 0u);
    EXPECT_EQ(std::get<TextDoc>(empty).file_size, 0u);
    EXPECT_EQ(std::get<TextDoc>(empty).font_size, 14.0f);

    // The size is that of the file, mark included: 3 + 4 + 5 + 5 = 17 bytes, while the text starts
    // after the mark. Two line feeds and the unterminated "three" make 3 lines.
    const Document text = load_document(dir.write("b.log", "\xEF\xBB\xBFone\ntwo\r\nthree"), textures);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(text));
    EXPECT_EQ(std::get<TextDoc>(text).text, "one\ntwo\r\nthree");
    EXPECT_EQ(std::get<TextDoc>(text).line_count, 3u);
    EXPECT_EQ(std::get<TextDoc>(text).file_size, 17u);

    const Document markdown = load_document(dir.write("c.md", "# T\n"), textures);
    ASSERT_TRUE(std::holds_alternative<MarkdownDoc>(markdown));
    EXPECT_EQ(std::get<MarkdownDoc>(markdown).line_count, 1u);
    EXPECT_FALSE(std::get<MarkdownDoc>(markdown).show_raw);
    EXPECT_EQ(std::get<MarkdownDoc>(markdown).scale, 1.0f);
}

// Every kind read on a load's own thread arrives whole, with its progress at the end; the
// picture reaches the texture store only when the GUI thread attaches it.
TEST(LoadDocument, AFileReadOnItsOwnThreadArrivesWhole) {
    TempFolder dir("load-thread");
    const std::string csv = "name,金額\nA,100\nB,200\n";
    const fs::path files[] = {
        dir.write("notes.txt", "one\ntwo"),
        dir.write("table.csv", csv),
        dir.write("page.md", "# T\n\ntext\n"),
    };
    ASSERT_EQ(shell_command::run("convert -size 40x30 gradient:red-blue " + shell_command::quoted(dir / "photo.png")), 0);
    RecordingTextureStore textures;
    // The photo must stay last: its two uploads would break the check for zero uploads in a later
    // round.
    for (const fs::path& path : {files[0], files[1], files[2], dir / "photo.png"}) {
        SCOPED_TRACE(path.filename().string());
        DocumentLoad load(path);
        std::optional<Document> document = load.take(HUGE_VAL);
        ASSERT_TRUE(document.has_value());
        EXPECT_FALSE(load.take(0.0).has_value());  // handed over once
        EXPECT_EQ(progress_text(load.progress()), "読み込み中… 100%");
        EXPECT_EQ(textures.uploads.size(), 0u);
        attach_document(*document, textures);
        const Document direct = load_document(path, textures);
        // Compares only which kind of document each way produced, not the contents.
        ASSERT_EQ(document->index(), direct.index());
    }
    // One upload comes from attach_document and one from the direct load; the text, table and
    // Markdown files add none.
    EXPECT_EQ(textures.uploads.size(), 2u);  // the photo, read both ways
}

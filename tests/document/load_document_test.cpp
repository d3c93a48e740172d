#include "document/load_document.h"

#include <gtest/gtest.h>

#include "headless/headless.h"
#include "temp_folder.h"

TEST(LoadDocument, TextLoadsAndCountsLines) {
    TempFolder dir("load");
    RecordingTextureStore textures;
    const Document empty = load_document(dir.write("a.txt", ""), textures);
    ASSERT_TRUE(std::holds_alternative<TextDoc>(empty));
    EXPECT_EQ(std::get<TextDoc>(empty).line_count, 0u);
    EXPECT_EQ(std::get<TextDoc>(empty).file_size, 0u);
    EXPECT_EQ(std::get<TextDoc>(empty).font_size, 14.0f);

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

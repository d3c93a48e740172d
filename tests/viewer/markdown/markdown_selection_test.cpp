/*
 * Checks what text a selection copies, at two levels. The first test parses a source and passes
 * byte ranges of the model's text straight to the selection functions; the second sends key
 * presses through the view in a headless window and reads the clipboard command the frame leaves
 * behind.
 */
#include "viewer/markdown/markdown_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "headless/headless.h"
#include "viewer/markdown/markdown_doc.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/view_area.h"

namespace {

// The selection from the first byte of `from` to the end of `to` in the rendered text.
MarkdownSelection between(const MarkdownModel& model, std::string_view from, std::string_view to) {
    // Both searches start at the beginning of the text and take the first match, so each piece
    // must occur there and `to` must not also appear before `from`; a missing piece would give a
    // meaningless offset, not an error.
    const auto begin = static_cast<std::uint32_t>(model.text.find(from));
    // The end is exclusive: for "code" it is the offset of the "c" plus 4, just past the "e".
    const auto end = static_cast<std::uint32_t>(model.text.find(to) + to.size());
    return {begin, end};
}

}  // namespace

// Copied text reads as the document shows it: blocks on their own lines, table cells between
// tabs, no markup, no list markers.
TEST(MarkdownSelection, CopiesTheTextAsShown) {
    const std::string source =
        "# Title\n\nSome **bold** text and `code`.\n\n- first item\n- second item\n\n"
        "| head | b |\n|---|---|\n| one | two |\n\nlast line\n";
    const MarkdownModel model = parse_markdown(source);
    struct Case {
        const char* name;
        std::string_view from;
        std::string_view to;
        const char* copied;
    };
    const Case CASES[] = {
        {"inside one paragraph, across emphasis", "bold", "code", "bold text and code"},
        {"across blocks", "Title", "Some", "Title\nSome"},
        {"list items without their markers", "first", "second item", "first item\nsecond item"},
        {"a table as tab-separated rows", "head", "two", "head\tb\none\ttwo"},
        {"from inside a table to after it", "two", "last", "two\nlast"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdown_selected_text(model, between(model, c.from, c.to)), c.copied);
    }
    EXPECT_EQ(markdown_selected_text(model, MarkdownSelection{}), "");
    EXPECT_EQ(markdown_selected_text(model, markdown_whole_selection(model)),
              "Title\nSome bold text and code.\nfirst item\nsecond item\nhead\tb\none\ttwo\nlast line");
    // Blocks count from 0, so the heading is block 0 and the paragraph below it block 1.
    EXPECT_EQ(markdown_selected_text(model, markdown_block_selection(model, 1)), "Some bold text and code.");
}

// Ctrl+A then Ctrl+C in the view puts the whole rendered text on the clipboard.
TEST(MarkdownSelection, CtrlAThenCtrlCCopiesTheDocument) {
    HeadlessUi ui;
    MarkdownDoc document;
    document.source = "one *two*\n\nthree\n";
    std::optional<std::string> copied;
    // One key per frame, in this order: `ui` and `document` outlive the loop, so the selection
    // made by the first frame is still there for the second to copy.
    for (const Key key : {Key::A, Key::C}) {
        Frame frame = ui.make_frame(0.0);
        frame.input.key_presses.push_back(KeyPress{key});
        frame.input.ctrl = true;
        ui.run_frame(frame, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900.0f, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_markdown_view(frame, document, remaining_view_area());
            ImGui::End();
        });
        // Taken out before `frame` goes away, and overwritten each time, so the checks below see
        // only what the Ctrl+C frame produced.
        copied = frame.commands.clipboard;
    }
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, "one two\nthree");
}

/*
 * Pins down how the text of editor.ini becomes pairs of extension and program, and how one of them
 * is picked. Parsing is tested on plain strings and lookup on parsed entries. Reading is tested on
 * real files in a temporary folder, where a file that cannot be used gives an empty list. The last
 * test settles which folder the file is taken from.
 */
#include "app/editor_ini.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Plain pairs let a whole list be compared at once. Order and duplicates are kept, so both count
// in the comparison.
Entries pairs(const std::vector<ToolEntry>& entries) {
    Entries out;
    for (const ToolEntry& entry : entries) out.emplace_back(entry.extension, entry.program);
    return out;
}

void write_file(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TEST(EditorIni, ParsesLinesIntoEntries) {
    struct Case {
        const char* name;
        std::string_view text;
        Entries expected;
    };
    // White space is trimmed from both parts before the leading full stops are stripped from the
    // extension. " . " therefore becomes empty and its line is skipped, while ". png" loses only
    // the full stop and ends as " png" with its space.
    const Case CASES[] = {
        {"drive letter: split at the first colon", "png: C:\\Tools\\Paint\\paint.exe", {{"png", "C:\\Tools\\Paint\\paint.exe"}}},
        {"later colons stay in the program", "pdf:C:\\a:b\\c.exe ", {{"pdf", "C:\\a:b\\c.exe"}}},
        {"leading full stops and upper case", ".JPG : viewer.exe\n..Tar.GZ: x", {{"jpg", "viewer.exe"}, {"tar.gz", "x"}}},
        {"only ASCII letters are lower-cased", "ÉTÉ: é.exe", {{"ÉtÉ", "é.exe"}}},
        {"CRLF lines, no final newline", "png: a.exe\r\njpg: b.exe\r\n\r\ngif: c.exe",
         {{"png", "a.exe"}, {"jpg", "b.exe"}, {"gif", "c.exe"}}},
        {"comments", "# png: a\n; jpg: b\n \t# gif: c\ntxt: d # not a comment", {{"txt", "d # not a comment"}}},
        {"no colon, sections", "[tools]\npng a.exe\n\n   \n", {}},
        {"empty parts are skipped, a later entry counts",
         "jpg:\n: x.exe\n...: y.exe\n . : z.exe\njpg:  \t\njpg: later.exe", {{"jpg", "later.exe"}}},
        {"duplicates keep file order", "jpg: first.exe\nJPG: second.exe\n.jpg: third.exe",
         {{"jpg", "first.exe"}, {"jpg", "second.exe"}, {"jpg", "third.exe"}}},
        {"Unicode white space, ideographic space included",
         "\u3000png\u2003:\u00A0tool.exe\u3000\u205F\n\u0085\u2028gif\u202F:\v\fg.exe\u1680\u2029",
         {{"png", "tool.exe"}, {"gif", "g.exe"}}},
        {"white space inside stays", "png: C:\\Program Files\\My Tool\\t.exe", {{"png", "C:\\Program Files\\My Tool\\t.exe"}}},
        {"characters without White_Space are kept", "\u180Epng: a\u200B", {{"\u180Epng", "a\u200B"}}},
        {"a full stop after white space is not leading", ". png: a", {{" png", "a"}}},
        // Notepad starts its UTF-8 files with a byte-order mark; the first line is still read.
        {"byte-order mark before the first entry", "\xEF\xBB\xBFpng: a.exe\npng: b.exe",
         {{"png", "a.exe"}, {"png", "b.exe"}}},
        {"byte-order mark before a comment", "\xEF\xBB\xBF# note: x\n", {}},
        {"only a leading mark is skipped", "png: a.exe\n\xEF\xBB\xBFjpg: b.exe",
         {{"png", "a.exe"}, {"\xEF\xBB\xBFjpg", "b.exe"}}},
        {"empty text", "", {}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(parse_tool_entries(c.text)), c.expected);
    }
}

TEST(EditorIni, FirstEntryForAnExtensionWins) {
    // Parsing keeps both jpg lines; it is the lookup that settles on the first.
    const std::vector<ToolEntry> entries = parse_tool_entries("png: p.exe\njpg: first.exe\njpg: second.exe");
    const ToolEntry* jpg = find_tool_entry(entries, "jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->program, "first.exe");
    EXPECT_EQ(find_tool_entry(entries, "JPG"), nullptr);  // callers pass lower-cased extensions
    EXPECT_EQ(find_tool_entry(entries, ""), nullptr);
    EXPECT_EQ(find_tool_entry(entries, "gif"), nullptr);
}

class EditorIniFileTest : public testing::Test {
protected:
    TempFolder folder_{"editor-ini"};
    const fs::path dir_ = folder_.path();
};

TEST_F(EditorIniFileTest, WholeFileMustBeUtf8) {
    struct Case {
        const char* name;
        std::optional<std::string_view> content;  // none: no file at all
        Entries expected;
    };
    // One invalid sequence anywhere drops the whole file. In the truncated case the good png line
    // comes before the damage and is lost as well, so there is no partial list.
    const Case CASES[] = {
        {"valid", "png: a.exe\n", {{"png", "a.exe"}}},
        {"saved with a byte-order mark", "\xEF\xBB\xBFpng: a.exe\n", {{"png", "a.exe"}}},
        {"missing", std::nullopt, {}},
        // "テスト" in Shift_JIS, in a comment: the valid entry after it is ignored too.
        {"legacy encoding in a comment", "# \x83\x65\x83\x58\x83\x67\npng: a.exe\n", {}},
        {"truncated sequence at the end", "png: a.exe\njpg: \xE3\x81", {}},
        {"encoded surrogate", "png: a\xED\xA0\x80.exe", {}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that "missing" really has no file and does not read the one
        // left by the case before.
        fs::remove(dir_ / "editor.ini");
        if (c.content) write_file(dir_ / "editor.ini", *c.content);
        EXPECT_EQ(pairs(read_tool_entries_in(dir_)), c.expected);
    }

    // A folder under the file's name also counts as no entries. The file from the last case has to
    // go first, or create_directory would fail on it.
    fs::remove(dir_ / "editor.ini");
    fs::create_directory(dir_ / "editor.ini");
    EXPECT_TRUE(read_tool_entries_in(dir_).empty());
}

// editor.ini is looked for beside the test executable, never in the current directory.
TEST_F(EditorIniFileTest, ReadsTheFileBesideTheExecutable) {
    const fs::path beside = fs::path(BRISKLET_BINARY_DIR) / "tests";
    ASSERT_TRUE(editor_ini_folder().has_value());
    EXPECT_EQ(fs::canonical(*editor_ini_folder()), fs::canonical(beside));

    // The two files name different programs, so the result tells which one was read.
    write_file(dir_ / "editor.ini", "png: from-current-directory.exe\n");
    write_file(beside / "editor.ini", "png: from-executable-folder.exe\n");
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    // The folder is asked for again after the change of directory, so an answer that depended on
    // the current directory would show up here.
    const std::vector<ToolEntry> entries = read_tool_entries_in(*editor_ini_folder());
    // The current directory belongs to the whole process. It is put back before folder_ is
    // deleted, and the file beside the executable is removed so that later tests do not find it.
    fs::current_path(previous);
    fs::remove(beside / "editor.ini");

    EXPECT_EQ(pairs(entries), (Entries{{"png", "from-executable-folder.exe"}}));
}

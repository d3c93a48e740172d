#include "detect/file_kind.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* kind_name(std::optional<FileKind> kind) {
    if (!kind) return "unsupported";
    switch (*kind) {
        case FileKind::Image: return "image";
        case FileKind::Text: return "text";
        case FileKind::Markdown: return "markdown";
        case FileKind::Csv: return "csv";
        case FileKind::Pdf: return "pdf";
    }
    return "?";
}

}  // namespace

TEST(DetectFileKind, ExtensionsAndSniffing) {
    TempFolder dir("load");
    struct Case {
        const char* name;
        std::string_view content;
        const char* expected;
    };
    const Case CASES[] = {
        {"README.MD", "# hi", "markdown"},
        {"Notes.Markdown", "", "markdown"},
        {"DATA.CSV", "a,b", "csv"},
        {"photo.JPEG", "not really a jpeg", "image"},  // a known extension is trusted
        {"photo.JFIF", "not really a jpeg", "image"},  // every extension the image codec reads
        {"moving.apng", "", "image"},
        {"report.pdf.txt", "%PDF-1.7", "text"},        // only the last extension counts
        {"x.gitignore", "", "text"},
        // No extension (the only dot comes first), but the whole name is a table entry.
        {".gitignore", "node_modules", "text"},
        {".ENV", "BM=1", "text"},  // the name decides before the content is sniffed
        {".lock", "", "text"},
        {".bashrc", "alias l=ls", "unsupported"},  // not in the table
        {".env.local", "A=1", "unsupported"},      // extension "local": unknown, then sniffed
        {"archive.tar.gz", "\x1f\x8b\x08", "unsupported"},
        {"trailing.", "%PDF-1.4", "pdf"},  // empty extension: sniffed
        {"Makefile", "all:\n", "unsupported"},
        {"scan.unknown", "%PDF-1.4\n", "pdf"},
        {"png.bin", "\x89PNG\r\n\x1a\n", "image"},
        {"riff.bin", "RIFF\0\0\0\0", "image"},
        {"gif.bin", "GIF89a", "image"},
        {"bm.bin", "BM", "image"},          // two bytes are enough for BMP
        {"jpeg3.bin", "\xFF\xD8\xFF", "image"},  // three bytes for JPEG
        {"one.bin", "B", "unsupported"},
        {"empty.bin", "", "unsupported"},
        {"TSV.tsv", "a\tb", "unsupported"},
        {"c.c", "int x;", "unsupported"},
        {"x.png", "plain text", "image"},  // never sniffed: fails later in decoding
        {"ÉTÉ.TXT", "", "text"},
        {"CAFÉ.\xC3\x89", "", "unsupported"},  // full lower-casing still finds nothing
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.write(c.name, c.content);
        EXPECT_STREQ(kind_name(detect_file_kind(path)), c.expected);
    }
}

TEST(DetectFileKind, FullUnicodeLowerCasing) {
    // Full case mapping: "İ" (U+0130) lowers to "i̇" (two code points), so "TXT" spelt with
    // ordinary capitals still matches while the dotted capital does not.
    EXPECT_EQ(lowercase_extension("a.TXT").value(), "txt");
    EXPECT_EQ(lowercase_extension(platform::path_from_utf8("a.\xC4\xB0")).value(), "i\xCC\x87");
    EXPECT_EQ(lowercase_extension(platform::path_from_utf8("a.ΣΑ")).value(), "σα");
    EXPECT_FALSE(lowercase_extension("noext").has_value());
    EXPECT_FALSE(lowercase_extension("dir/..").has_value());
    EXPECT_FALSE(lowercase_extension("/").has_value());
    EXPECT_EQ(lowercase_extension("name.").value(), "");
}

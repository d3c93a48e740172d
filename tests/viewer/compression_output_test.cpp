/*
 * Follows a compressed copy from its name to its end: the sibling path is derived from the source,
 * the copy is written to a pending temporary, and finish_compression compares its size with the
 * source's. A smaller copy takes the output name; otherwise the output name keeps what it had. The
 * tests count the folder's entries after the PendingOutput has gone out of scope, since its
 * temporary is removed by then at the latest.
 */
#include "viewer/compression_output.h"

#include <gtest/gtest.h>

#include "platform/file_extension.h"
#include "platform/platform.h"
#include "viewer/compression_output_fixture.h"

namespace fs = std::filesystem;
using compression_output_fixture::CompressionOutputTest;
using compression_output_fixture::pending;
using compression_output_fixture::read_file;
using compression_output_fixture::write_file;

TEST(CompressedOutputPath, NamesTheSibling) {
    struct Case {
        fs::path source;
        const char* extension;
        fs::path expected;
    };
    // Just the last extension is replaced, so archive.tar.gz keeps "archive.tar". A leading dot
    // starts a stem, not an extension, which leaves ".png" whole. A bare name gets "./" as its
    // folder, and the root, having no file name, falls back to "output".
    const Case CASES[] = {
        {"/photos/IMG_01.JPEG", "jpg", "/photos/IMG_01_compressed.jpg"},
        {"/photos/photo.jpeg", "jpg", "/photos/photo_compressed.jpg"},
        {"icon.PNG", "png", "./icon_compressed.png"},
        {"/a/archive.tar.gz", "pdf", "/a/archive.tar_compressed.pdf"},
        {"/a/.png", "png", "/a/.png_compressed.png"},
        {"/", "pdf", "/output_compressed.pdf"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.source.string());
        EXPECT_EQ(compressed_output_path(c.source, c.extension), c.expected);
    }
}

TEST(FileExtension, AsciiLowerCasing) {
    struct Case {
        const char* path;  // UTF-8
        std::optional<std::string> expected;
    };
    // Only A to Z are lowered, so ÉTÉ becomes ÉtÉ. A trailing dot gives an empty extension, which
    // differs from having none.
    const Case CASES[] = {
        {"a/photo.JPG", "jpg"}, {"Notes.Markdown", "markdown"}, {"ÉTÉ.ÉTÉ", "ÉtÉ"}, {"name.", ""},
        {".gitignore", std::nullopt}, {"README", std::nullopt}, {"a/..", std::nullopt},
        {"/", std::nullopt}, {"a.tar.GZ", "gz"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_extension(platform::path_from_utf8(c.path)), c.expected);
    }
}

TEST_F(CompressionOutputTest, SmallerCopyReplacesTheOutputName) {
    // Longer than the five new bytes, so a tail of old text would show if the file were
    // overwritten without truncation.
    write_file(dir_ / "a_compressed.jpg", "old contents that are long");
    {
        PendingOutput output = pending(dir_ / "a_compressed.jpg");
        ASSERT_TRUE(output.file().write("12345", 5));
        const ToolOutcome outcome = finish_compression(output, 2048);
        EXPECT_TRUE(outcome.ok);
        // 2048 / 1024 gives 2.0 KB, while the 5-byte copy is shown in plain bytes.
        EXPECT_EQ(outcome.message, "圧縮完了: a_compressed.jpg  2.0 KB → 5 B");
    }
    EXPECT_EQ(read_file(dir_ / "a_compressed.jpg"), "12345");
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(CompressionOutputTest, NotSmallerKeepsAnExistingFileAndLeavesNoTemporary) {
    struct Case {
        std::uint64_t source_size;
        const char* message;
    };
    // Equal sizes count as not smaller, and no copy can be smaller than a source size of 0, so
    // both cases refuse the copy.
    const Case CASES[] = {
        {5, "既に十分小さいため圧縮できませんでした（5 B → 5 B）"},
        {0, "既に十分小さいため圧縮できませんでした（0 B → 5 B）"},  // size unknown at load
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.source_size);
        write_file(dir_ / "b_compressed.png", "precious");
        {
            PendingOutput output = pending(dir_ / "b_compressed.png");
            ASSERT_TRUE(output.file().write("12345", 5));
            const ToolOutcome outcome = finish_compression(output, c.source_size);
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.message, c.message);
        }
        EXPECT_EQ(read_file(dir_ / "b_compressed.png"), "precious");
        EXPECT_EQ(files_in_dir(), 1u);
    }
}

TEST_F(CompressionOutputTest, UnreadableNewSizeIsAFailure) {
    PendingOutput output = pending(dir_ / "c_compressed.jpg");
    // `taken` still owns the temporary, so the failure comes from the emptied object and not from
    // a file missing on disk.
    PendingOutput taken = std::move(output);  // `output` holds no file any more
    const ToolOutcome outcome = finish_compression(output, 1000);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(fs::exists(dir_ / "c_compressed.jpg"));
}

TEST_F(CompressionOutputTest, AbandonedOutputRemovesItsTemporaryFile) {
    fs::path temporary;
    {
        PendingOutput output = pending(dir_ / "d_compressed.jpg");
        temporary = output.file().path();
        // A rename cannot cross file systems, so the temporary has to sit in the output's own
        // folder.
        EXPECT_EQ(temporary.parent_path(), dir_);
        ASSERT_TRUE(output.file().write("partial", 7));
        // The one entry is the temporary; the output name does not exist before a commit.
        EXPECT_EQ(files_in_dir(), 1u);
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(files_in_dir(), 0u);
}

// A tool that runs out of memory half way fails with the system's text, and the partial copy
// goes with its PendingOutput instead of staying beside the source.
TEST_F(CompressionOutputTest, RunningOutOfMemoryFailsTheToolAndLeavesNothing) {
    // The throw unwinds the lambda and destroys `output` before run_tool returns its outcome, so
    // the folder is already empty when counted. A failed write returns another message and cannot
    // pass for the memory failure.
    const ToolOutcome outcome = run_tool([&]() -> ToolOutcome {
        PendingOutput output = pending(dir_ / "f_compressed.png");
        if (!output.file().write("partial", 7)) return tool_failure("not written");
        throw std::bad_alloc();
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, platform::out_of_memory_text());
    EXPECT_EQ(files_in_dir(), 0u);
}

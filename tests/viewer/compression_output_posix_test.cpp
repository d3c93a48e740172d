/*
 * Checks the naming and committing of outputs where a file name may hold arbitrary bytes and an
 * open file can be removed. The commit tests write through a PendingOutput, commit it directly or
 * through finish_compression, then look the names up again to see which file ended up there.
 */
#include "viewer/compression_output.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/file_extension.h"
#include "platform/platform.h"
#include "viewer/compression_output_fixture.h"

// File names that are not UTF-8, deleting a file that is still open, and symbolic links.

namespace fs = std::filesystem;
using compression_output_fixture::CompressionOutputTest;
using compression_output_fixture::pending;
using compression_output_fixture::read_file;
using compression_output_fixture::write_file;

TEST(CompressedOutputPath, AStemThatIsNotUtf8BecomesOutput) {
    // The byte FF occurs in no UTF-8 sequence, so the whole stem gives way to "output"; the folder
    // and the suffix stay.
    EXPECT_EQ(compressed_output_path("/a/bad\xFF.pdf", "pdf"), "/a/output_compressed.pdf");
}

TEST(FileExtension, AnExtensionThatIsNotUtf8IsNone) { EXPECT_EQ(file_extension("x.\xFF"), std::nullopt); }

TEST_F(CompressionOutputTest, CommitMovesTheTemporaryOverTheOutputOrSaysWhyNot) {
    write_file(dir_ / "e.pdf", "old page");
    {
        PendingOutput output = pending(dir_ / "e.pdf");
        ASSERT_TRUE(output.file().write("new page", 8));
        EXPECT_TRUE(output.commit());
    }
    EXPECT_EQ(read_file(dir_ / "e.pdf"), "new page");
    EXPECT_EQ(files_in_dir(), 1u);

    PendingOutput vanished = pending(dir_ / "f.pdf");
    // With the temporary gone, the commit has nothing to move: it must report ENOENT's text and
    // create no f.pdf.
    fs::remove(vanished.file().path());
    const Status kept = vanished.commit();
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), platform::os_error_text(ENOENT));
    EXPECT_FALSE(fs::exists(dir_ / "f.pdf"));
}

// A link at the output name is replaced, never written through.
TEST_F(CompressionOutputTest, ALinkAtTheOutputNameIsReplaced) {
    const fs::path victim = dir_ / "victim";
    write_file(victim, "precious");
    fs::create_symlink(victim, dir_ / "g_compressed.pdf");
    {
        PendingOutput output = pending(dir_ / "g_compressed.pdf");
        ASSERT_TRUE(output.file().write("12345", 5));
        const ToolOutcome outcome = finish_compression(output, 2048);
        EXPECT_TRUE(outcome.ok) << outcome.message;
    }
    EXPECT_EQ(read_file(victim), "precious");
    // symlink_status does not follow links, so this fails if the link is still there; plain status
    // would look at the victim and pass either way.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "g_compressed.pdf")));
    EXPECT_EQ(read_file(dir_ / "g_compressed.pdf"), "12345");
    EXPECT_EQ(files_in_dir(), 2u);
}

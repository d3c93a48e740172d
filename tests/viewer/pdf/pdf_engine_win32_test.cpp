#include "viewer/pdf/pdf_engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const NOT_FOUND =
    "pdfium.dll が見つかりません。\n"
    "https://github.com/bblanchon/pdfium-binaries/releases から\n"
    "pdfium.dll を brisklet.exe と同じフォルダに配置してください。";

// Runs with the current directory set to `folder`, then goes back.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentDirectory() { fs::current_path(previous_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    fs::path previous_;
};

}  // namespace

// This machine has no pdfium.dll beside brisklet_tests.exe: the user is told where to get it
// and where to put it, with the Windows names.
TEST(PdfEngineWin32, WithoutTheLibraryTheNotFoundTextNamesTheWindowsFiles) {
    ASSERT_FALSE(fs::exists(fs::path(BRISKLET_BINARY_DIR) / "tests" / "pdfium.dll"));
    const auto engine = bind_pdf_engine();
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error(), NOT_FOUND);
    EXPECT_EQ(pdf_engine_not_found_message(), NOT_FOUND);
}

// A pdfium.dll lying in the folder the viewer was started from (a download folder) is never
// loaded: whoever put it there would have their code run with the first PDF.
TEST(PdfEngineWin32, ALibraryInTheCurrentDirectoryIsNeverLoaded) {
    const TempFolder folder("planted");
    fs::copy_file(BRISKLET_PLANTED_LIBRARY, folder / "pdfium.dll");
    const fs::path marker = folder / "planted-library-loaded";
    {
        const CurrentDirectory inside(folder.path());
        const auto engine = bind_pdf_engine();
        ASSERT_FALSE(engine.ok());
        EXPECT_EQ(engine.error(), NOT_FOUND);
        EXPECT_FALSE(fs::exists(marker)) << "the planted library was loaded";

        // The same file named by its path is loaded, so the marker would have shown it.
        const auto named = bind_pdf_engine_from({folder / "pdfium.dll"});
        ASSERT_FALSE(named.ok());
        EXPECT_EQ(named.error(), std::string(NOT_FOUND) + "\n(" + platform::path_display_text(folder / "pdfium.dll") +
                                     ": FPDF_InitLibrary がありません)");
    }
    EXPECT_TRUE(fs::exists(marker));
}

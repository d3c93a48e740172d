#include "viewer/pdf/pdf_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/pdf/pdf_fixture.h"

// Linux library names, a planted library built by the C compiler, and the shell.

namespace fs = std::filesystem;
using pdf_fixture::TempFolder;

namespace {

const char* const NOT_FOUND =
    "libpdfium.so が見つかりません。\n"
    "https://github.com/bblanchon/pdfium-binaries/releases から\n"
    "libpdfium.so を brisklet と同じフォルダに配置してください。";

}  // namespace

TEST(PdfEngine, MissingOrUnusableLibraryGivesTheNotFoundText) {
    struct Case {
        const char* what;
        std::vector<fs::path> candidates;
    };
    const Case CASES[] = {
        {"nothing to try", {}},
        {"absent files", {"./no-such-dir/libpdfium.so", "libpdfium-not-installed.so"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        auto engine = bind_pdf_engine_from(c.candidates);
        ASSERT_FALSE(engine.ok());
        EXPECT_EQ(engine.error(), NOT_FOUND);
    }
    // A library without the entry points: the message also names the first one missing.
    auto wrong = bind_pdf_engine_from({"libz.so.1"});
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), std::string(NOT_FOUND) + "\n(libz.so.1: FPDF_InitLibrary がありません)");
    EXPECT_EQ(pdf_engine_not_found_message(), NOT_FOUND);
    // A wrong library first does not stop the search.
    EXPECT_TRUE(bind_pdf_engine_from({"libz.so.1", BRISKLET_BINARY_DIR "/libpdfium.so"}).ok());
}

// Without the library beside the program or on the search path, PDFs give the not-found
// text and everything else still opens. A library in the folder the program is started from
// is never loaded: its constructor would leave a marker.
TEST(PdfEngine, OnlyTheLibraryBesideTheProgramIsLoadedNeverOneInTheWorkingFolder) {
    TempFolder folder("pdf-absent");
    const fs::path program = folder / "program";
    const fs::path work = folder / "work";
    fs::create_directories(program);
    fs::create_directories(work);
    fs::copy_file(BRISKLET_BINARY_DIR "/bench/brisklet-bench", program / "brisklet-bench");
    pdf_fixture::write_file(work / "doc.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    pdf_fixture::write_file(work / "note.txt", "hello\n");
    const fs::path marker = folder / "planted-library-ran";
    pdf_fixture::write_file(folder / "planted.c",
                            "#include <stdio.h>\n"
                            "__attribute__((constructor)) static void planted(void) {\n"
                            "    FILE* f = fopen(\"" + marker.string() + "\", \"w\"); if (f) fclose(f);\n"
                            "}\n");
    int status = -1;
    pdf_fixture::run("cc -shared -fPIC -o " + pdf_fixture::quoted(work / "libpdfium.so") + " " +
                         pdf_fixture::quoted(folder / "planted.c"),
                     &status);
    ASSERT_EQ(status, 0) << "the compiler failed";

    const std::string prefix = "cd " + pdf_fixture::quoted(work) + " && env -u LD_LIBRARY_PATH " +
                               pdf_fixture::quoted(program / "brisklet-bench") + " load ";
    const std::string absent = pdf_fixture::run(prefix + "doc.pdf");
    EXPECT_NE(absent.find("\"kind\":\"error\""), std::string::npos) << absent;
    EXPECT_NE(absent.find("libpdfium.so が見つかりません。\\n"), std::string::npos) << absent;
    EXPECT_NE(pdf_fixture::run(prefix + "note.txt").find("\"kind\":\"text\""), std::string::npos);
    EXPECT_FALSE(fs::exists(marker));

    // The engine beside the program is found, whatever folder the program runs in.
    fs::copy_file(BRISKLET_BINARY_DIR "/libpdfium.so", program / "libpdfium.so");
    const std::string found = pdf_fixture::run(prefix + "doc.pdf");
    EXPECT_NE(found.find("\"kind\":\"pdf\""), std::string::npos) << found;
    EXPECT_FALSE(fs::exists(marker));
}

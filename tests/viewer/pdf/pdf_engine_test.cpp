#include "viewer/pdf/pdf_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/pdf/pdf_document.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

namespace fs = std::filesystem;
using pdf_fixture::TempFolder;

namespace {

const char* const NOT_FOUND =
    "libpdfium.so が見つかりません。\n"
    "https://github.com/bblanchon/pdfium-binaries/releases から\n"
    "libpdfium.so を brisklet と同じフォルダに配置してください。";

}  // namespace

TEST(PdfEngine, BindsInitialisesAndReleases) {
    {
        auto engine = bind_pdf_engine();
        ASSERT_TRUE(engine.ok()) << engine.error();
        const auto document = PdfDocument::create(*engine.value());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(engine.value()->api().FPDF_GetPageCount(document->handle()), 0);
    }
    // Released: the next job binds again.
    auto again = bind_pdf_engine();
    EXPECT_TRUE(again.ok());
}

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

TEST(PdfEngine, ErrorCodesBeyondTheKnownOnesReadAsUnknown) {
    EXPECT_EQ(pdf_error_description(0), pdf_error_description(1));
    EXPECT_EQ(pdf_error_description(7), pdf_error_description(1));
    EXPECT_EQ(pdf_error_description(-3), pdf_error_description(1));
    for (int a = 1; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b) EXPECT_NE(pdf_error_description(a), pdf_error_description(b));
}

// Without the library beside the program, in the working folder or on the search path,
// PDFs give the not-found text and everything else still opens.
TEST(PdfEngine, ProgramWithoutTheLibraryStillOpensOtherFiles) {
    TempFolder folder("pdf-absent");
    const fs::path bench = folder / "brisklet-bench";
    fs::copy_file(BRISKLET_BINARY_DIR "/bench/brisklet-bench", bench);
    pdf_fixture::write_file(folder / "doc.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    pdf_fixture::write_file(folder / "note.txt", "hello\n");
    const std::string prefix = "cd " + pdf_fixture::quoted(folder.path()) + " && env -u LD_LIBRARY_PATH ./brisklet-bench load ";
    const std::string pdf = pdf_fixture::run(prefix + "doc.pdf");
    EXPECT_NE(pdf.find("\"kind\":\"error\""), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("libpdfium.so が見つかりません。\\n"), std::string::npos) << pdf;
    EXPECT_NE(pdf_fixture::run(prefix + "note.txt").find("\"kind\":\"text\""), std::string::npos);

    // The same program finds a copy in the working folder.
    fs::copy_file(BRISKLET_BINARY_DIR "/libpdfium.so", folder / "libpdfium.so");
    EXPECT_NE(pdf_fixture::run(prefix + "doc.pdf").find("\"kind\":\"pdf\""), std::string::npos);
}

// Every load binds, initialises, destroys and unloads the engine. A few dozen cycles here;
// `brisklet-bench cycles PATH 2000` runs the long version and reports resident memory.
TEST(PdfEngine, RepeatedLoadCyclesKeepWorking) {
    TempFolder folder("pdf-cycles");
    const fs::path path = folder / "small.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_pdf({pdf_fixture::Page{60, 80}}));
    for (int i = 0; i < 25; ++i) {
        const Document document = load_pdf_document(path);
        const auto* pdf = std::get_if<PdfDoc>(&document);
        ASSERT_NE(pdf, nullptr) << "cycle " << i;
        ASSERT_EQ(pdf->pages.size(), 1u);
    }
}

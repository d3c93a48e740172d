/*
 * Checks the engine binding by itself and then through whole document loads. A binding has to work
 * again after an earlier one was released, error codes outside 1 to 6 have to share the text of
 * code 1, and a run of loads in one process has to keep succeeding.
 */
#include "viewer/pdf/pdf_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "viewer/pdf/pdf_engine_document.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

namespace fs = std::filesystem;
using pdf_fixture::TempFolder;

TEST(PdfEngine, BindsInitialisesAndReleases) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    {
        auto engine = bind_pdf_engine();
        ASSERT_TRUE(engine.ok()) << engine.error();
        // Declared after the engine, so it is destroyed first, while the engine it was created
        // from still exists.
        const auto document = PdfEngineDocument::create(*engine.value());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(engine.value()->api().FPDF_GetPageCount(document->handle()), 0);
    }
    // Released: the next job binds again.
    auto again = bind_pdf_engine();
    EXPECT_TRUE(again.ok());
}

TEST(PdfEngine, ErrorCodesBeyondTheKnownOnesReadAsUnknown) {
    EXPECT_EQ(pdf_error_description(0), pdf_error_description(1));
    EXPECT_EQ(pdf_error_description(7), pdf_error_description(1));
    EXPECT_EQ(pdf_error_description(-3), pdf_error_description(1));
    // Compares the 15 pairs from 1 to 6, so two known codes sharing one text would fail here.
    for (int a = 1; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b) EXPECT_NE(pdf_error_description(a), pdf_error_description(b));
}

// Every load binds, initialises, destroys and unloads the engine. A few dozen cycles here;
// `brisklet-bench cycles PATH 2000` runs the long version and reports resident memory.
TEST(PdfEngine, RepeatedLoadCyclesKeepWorking) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-cycles");
    const fs::path path = folder / "small.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_pdf({pdf_fixture::Page{60, 80}}));
    // The document dies at the end of each pass, before the next load starts.
    for (int i = 0; i < 25; ++i) {
        const Document document = document_from(load_pdf_document(path));
        const auto* pdf = std::get_if<PdfDoc>(&document);
        ASSERT_NE(pdf, nullptr) << "cycle " << i;
        ASSERT_EQ(pdf->page_count(), 1u);
    }
}

/*
 * Builds one file for each way a load can fail, loads them through the same call the viewer's
 * documents come from, and compares the whole error text. The cases cover encryption, bytes that
 * are not a usable PDF, documents without a page to show, and paths that are not regular files.
 * The expected system messages carry Linux error numbers, and qpdf has to be installed.
 */
#include "viewer/pdf/pdf_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/texts.h"
#include "document/document.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_fixture.h"

namespace fs = std::filesystem;
using pdf_fixture::Page;
using pdf_fixture::TempFolder;

// A FIFO and the POSIX error texts among the files that cannot be shown.
TEST(PdfLoader, FailuresGiveTheirMessages) {
    TempFolder folder("pdf-errors");
    const std::string pdf = pdf_fixture::make_pdf(pdf_fixture::a4_pages(2));
    pdf_fixture::write_file(folder / "plain.pdf", pdf);
    int status = -1;
    // The user password is not empty, so the file cannot be opened without one.
    pdf_fixture::run("qpdf --encrypt user owner 256 -- " + pdf_fixture::quoted(folder / "plain.pdf") + " " +
                         pdf_fixture::quoted(folder / "locked.pdf"),
                     &status);
    ASSERT_EQ(status, 0) << "qpdf could not encrypt";
    pdf_fixture::write_file(folder / "x.pdf", "This is plain text, not a PDF.\n");
    // The first 40 bytes hold the header and the start of object 1, with no cross-reference table
    // or trailer.
    pdf_fixture::write_file(folder / "truncated.pdf", pdf.substr(0, 40));
    pdf_fixture::write_file(folder / "empty.pdf", "");
    pdf_fixture::write_file(folder / "no-pages.pdf", pdf_fixture::make_pdf({}));
    pdf_fixture::write_file(folder / "first-broken.pdf", pdf_fixture::make_pdf({Page{0, 0, 0, true}, Page{}}));
    fs::create_directories(folder / "folder.pdf");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // load that waited would hang the test.
    ASSERT_EQ(mkfifo((folder / "fifo.pdf").c_str(), 0600), 0);

    const std::string format = "PDF 読み込み失敗: " + pdf_error_description(FPDF_ERR_FORMAT);
    struct Case {
        const char* name;
        std::string message;
    };
    // first-broken.pdf has a good second page, yet reads as having no pages: loading stops at the
    // first bad one, which leaves nothing to show. missing.pdf is deliberately never created.
    const Case CASES[] = {
        {"locked.pdf", PDF_PASSWORD_MESSAGE},
        {"x.pdf", format},
        {"truncated.pdf", format},
        {"empty.pdf", format},
        {"no-pages.pdf", "PDF にページがありません"},
        {"first-broken.pdf", "PDF にページがありません"},
        {"missing.pdf", "PDF 読み込み失敗: No such file or directory (os error 2)"},
        {"folder.pdf", "PDF 読み込み失敗: Is a directory (os error 21)"},
        {"fifo.pdf", "PDF 読み込み失敗: Invalid argument (os error 22)"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Document document = document_from(load_pdf_document(folder / c.name));
        ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
        EXPECT_EQ(std::get<ErrorDoc>(document).message, c.message);
    }
    EXPECT_EQ(std::string(PDF_PASSWORD_MESSAGE),
              "このPDFはパスワードで保護されています。\nこのビューアはパスワード付きPDFの表示に対応していません。");
}

// Reloads of a PDF, apart from the other kinds' because the PDF engine runs in a process of its
// own, which the build of the worker-thread tests under ThreadSanitizer does not serve.

#include <gtest/gtest.h>

#include "app_reload_fixture.h"
#include "core/texts.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"

TEST_F(AppReloadTest, APdfKeepsItsPageZoomAndTurn) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    const fs::path path = folder_ / "doc.pdf";
    struct Case {
        std::size_t pages_after;
        std::size_t page_after;
    };
    const Case CASES[] = {{4, 2}, {2, 1}};  // the page kept; the last page when it is gone
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.pages_after);
        pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(3)));
        open(path);
        auto& before = shown<PdfDoc>();
        before.current_page = 2;
        before.zoom = 1.5f;
        before.rotation = 90;
        pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(c.pages_after)));
        run_at(1.0, {{Key::F5}});
        const auto& after = shown<PdfDoc>();
        EXPECT_EQ(after.page_count(), c.pages_after);
        EXPECT_EQ(after.current_page, c.page_after);
        EXPECT_EQ(after.zoom, 1.5f);
        EXPECT_EQ(after.rotation, 90);
    }
}

TEST_F(AppReloadTest, APdfMidRewriteKeepsTheLastGoodDocument) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    const fs::path path = folder_ / "doc.pdf";
    const std::string whole = pdf_fixture::make_pdf(pdf_fixture::a4_pages(3));
    pdf_fixture::write_file(path, whole);
    open(path);
    pdf_fixture::write_file(path, whole.substr(0, 40));
    EXPECT_EQ(wait_until(2.0), 1);
    EXPECT_EQ(shown<PdfDoc>().page_count(), 3u);
    ASSERT_TRUE(app_.notice.has_value());
    EXPECT_EQ(app_.notice->rfind(RELOAD_FAILED, 0), 0u) << *app_.notice;
}

#include "viewer/pdf/pdf_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "core/texts.h"
#include "document/document.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

namespace fs = std::filesystem;
using pdf_fixture::TempFolder;

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PdfPagesTest : public testing::Test {
protected:
    PdfPages& open(const fs::path& path) {
        document_ = document_from(load_pdf_document(path));
        EXPECT_TRUE(std::holds_alternative<PdfDoc>(document_)) << std::get<ErrorDoc>(document_).message;
        return *std::get<PdfDoc>(document_).pages;
    }

    TempFolder folder_{"pdf-pages"};
    Document document_{ErrorDoc{}};
};

}  // namespace

// Pages come when asked. Paging through more pages than the cache holds keeps it within its
// bound, the least recently used going first, and a page that went comes back when asked.
TEST_F(PdfPagesTest, RenderedOnDemandAndEvictedUnderTheBound) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    pdf_fixture::write_file(folder_ / "thirty.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(30)));
    PdfPages& pages = open(folder_ / "thirty.pdf");
    ASSERT_EQ(pages.cached_pages(), 1u);
    const std::uint64_t one_page = 1400ull * 1981ull * 4ull;
    for (std::size_t index = 0; index < 30; ++index) {
        pages.settle(index, 10.0);
        const CachedPage* page = pages.page(index);
        ASSERT_NE(page, nullptr) << index;
        EXPECT_TRUE(page->placeholder.empty());
        EXPECT_LE(pages.cached_bytes(), PDF_PAGE_CACHE_BYTES + one_page);
    }
    EXPECT_LT(pages.cached_pages(), 30u);
    EXPECT_EQ(pages.page(0), nullptr) << "the least recently used page went";
    EXPECT_NE(pages.page(29), nullptr);
    pages.settle(0, 10.0);
    EXPECT_NE(pages.page(0), nullptr) << "and comes back when asked";
    EXPECT_EQ(pages.client().starts(), 1) << "one engine process did it all";
}

// An engine still busy with a page past its time is ended: the page says it took too long (with
// a notice), and a fresh engine renders the next page.
TEST_F(PdfPagesTest, AnEngineOverrunningAPageIsEndedAndReplaced) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    pdf_fixture::write_file(folder_ / "slow.pdf", pdf_fixture::make_slow_middle_page_pdf(400'000));
    PdfPages& pages = open(folder_ / "slow.pdf");
    double now = steady_seconds();
    pages.set_clock([&] { return now; });
    pages.want({1});
    pages.pump();
    ASSERT_TRUE(pages.busy());
    now += 1000.0;
    pages.pump();
    const CachedPage* slow = pages.page(1);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->placeholder, PDF_PAGE_TIME_TEXT);
    EXPECT_EQ(pages.shown_pixels(1), std::make_pair(1400u, 1981u)) << "the sheet keeps the page's size";
    EXPECT_EQ(pages.take_notice(), "2ページ目: " + std::string(PDF_PAGE_TIME_TEXT));
    EXPECT_FALSE(pages.client().running());

    pages.set_clock(steady_seconds);
    pages.settle(2, 10.0);
    ASSERT_NE(pages.page(2), nullptr);
    EXPECT_TRUE(pages.page(2)->placeholder.empty());
    EXPECT_EQ(pages.page(2)->pixels.width, 1400u);
    EXPECT_EQ(pages.client().starts(), 2);
}

// An engine that ends while a page is in work (a crash) leaves a sheet that says so, and the
// next page comes from a fresh engine that opens the document again.
TEST_F(PdfPagesTest, AnEngineThatEndsIsReplaced) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    pdf_fixture::write_file(folder_ / "slow.pdf", pdf_fixture::make_slow_middle_page_pdf(400'000));
    PdfPages& pages = open(folder_ / "slow.pdf");
    pages.want({1});
    pages.pump();
    ASSERT_TRUE(pages.busy());
    pages.client().kill_process();
    pages.settle(1, 10.0);
    ASSERT_NE(pages.page(1), nullptr);
    EXPECT_EQ(pages.page(1)->placeholder, PDF_ENGINE_ENDED_TEXT);
    EXPECT_EQ(pages.take_notice(), "2ページ目: " + std::string(PDF_ENGINE_ENDED_TEXT));

    pages.settle(2, 10.0);
    ASSERT_NE(pages.page(2), nullptr);
    EXPECT_TRUE(pages.page(2)->placeholder.empty());
    EXPECT_EQ(pages.client().starts(), 2);
}

// A file removed while open: the engine still reads the one it opened; once it has to open the
// file again, the pages it cannot render say why.
TEST_F(PdfPagesTest, AFileRemovedWhileOpenNeverBreaksTheView) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    const fs::path path = folder_ / "gone.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(3)));
    PdfPages& pages = open(path);
    std::error_code error;
    if (!fs::remove(path, error)) GTEST_SKIP() << "this system keeps an open file from being removed";
    pages.settle(1, 10.0);
    ASSERT_NE(pages.page(1), nullptr);
    EXPECT_TRUE(pages.page(1)->placeholder.empty()) << "the open file is still read";

    pages.client().kill_process();
    // Once the viewer has seen the engine go, the next page needs a fresh one, which must open
    // the file again.
    for (int i = 0; i < 1000 && pages.client().running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pages.pump();
    }
    pages.settle(2, 10.0);
    ASSERT_NE(pages.page(2), nullptr);
    EXPECT_EQ(pages.page(2)->placeholder.rfind(PDF_LOAD_FAILED, 0), 0u) << pages.page(2)->placeholder;
}

// Answers the viewer has not taken in yet pile up only to a bound: past it the engine waits
// to send, and nothing is lost once they are taken.
TEST_F(PdfPagesTest, AnswersNotTakenInWaitInTheEngineBeyondABound) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    const fs::path path = folder_ / "one.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    EngineClient client;
    const std::string utf8 = reinterpret_cast<const char*>(path.u8string().c_str());
    ASSERT_TRUE(client.send(FrameWriter(EngineMessage::Open).text(utf8).u32(1).finish()));
    constexpr int RENDERS = 8;  // some 11 MB each: far more than the bound
    for (int i = 0; i < RENDERS; ++i)
        ASSERT_TRUE(client.send(FrameWriter(EngineMessage::Render).u32(0).u64(PDF_SHOWN_PAGE_BYTES).finish()));
    const std::uint64_t page = 1400ull * 1981ull * 4ull;
    for (int i = 0; i < 1000 && client.queued_bytes() < ENGINE_QUEUE_BYTES; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(client.queued_bytes(), ENGINE_QUEUE_BYTES);
    // Time for more renders than the bound holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(client.queued_bytes(), ENGINE_QUEUE_BYTES + page);

    int rendered = 0;
    for (int i = 0; i < 1000 && rendered < RENDERS; ++i) {
        std::optional<EngineEvent> event = client.wait(10.0);
        ASSERT_TRUE(event && !event->ended);
        rendered += event->frame.type == EngineMessage::Rendered ? 1 : 0;
    }
    EXPECT_EQ(rendered, RENDERS);
    EXPECT_EQ(client.queued_bytes(), 0u);
}

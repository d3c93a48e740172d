#include "viewer/pdf/pdf_compression.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include "document/document.h"
#include "platform/platform.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_document.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"
#include "viewer/pdf/pdf_split.h"
#include "viewer/pdf/pdf_tool_run.h"
#include "viewer/status_line.h"

namespace fs = std::filesystem;
using pdf_fixture::Page;
using pdf_fixture::TempFolder;

namespace {

struct PageFacts {
    // In points, with the page's own rotation already applied: a 595 x 842 page turned by 90
    // degrees reads as 842 x 595.
    float width = 0, height = 0;
    // Clockwise quarter turns, not degrees, so 270 degrees is 3.
    int rotation = 0;
};

// Page sizes and rotations as the engine reads the file back.
std::vector<PageFacts> read_pages(const fs::path& path) {
    std::vector<PageFacts> facts;
    auto engine = bind_pdf_engine();
    // A missing engine, a file that does not open or a page that does not load gives an empty or
    // shorter list, not a test failure, so callers assert the size before they index.
    if (!engine) return facts;
    const PdfEngine& e = *engine.value();
    PdfOpenResult opened = PdfEngineDocument::open(e, path);
    if (!opened.document) return facts;
    const int count = e.api().FPDF_GetPageCount(opened.document->handle());
    for (int i = 0; i < count; ++i) {
        PdfPagePtr page = load_pdf_page(e, opened.document->handle(), i);
        if (!page) break;
        facts.push_back({e.api().FPDF_GetPageWidthF(page.get()), e.api().FPDF_GetPageHeightF(page.get()),
                         e.api().FPDFPage_GetRotation(page.get())});
    }
    return facts;
}

// Per page, the pixel sizes of the images it shows, from qpdf's listing.
std::vector<std::vector<std::string>> page_images(const fs::path& path) {
    const std::string listing = pdf_fixture::run("qpdf --show-pages --with-images " + pdf_fixture::quoted(path));
    std::vector<std::vector<std::string>> pages;
    std::istringstream lines(listing);
    std::string line;
    // Image lines read "    /Name: 6 0 R, 1400 x 1981".
    while (std::getline(lines, line)) {
        // The marker is six characters long, so the text from `sizes + 6` on is just the pixel
        // size, such as "1400 x 1981".
        const std::size_t sizes = line.find(" 0 R, ");
        // A page heading starts at column 0 and opens a new entry even if no image follows, which
        // keeps the list's index equal to the page's.
        if (line.rfind("page ", 0) == 0) pages.emplace_back();
        else if (!pages.empty() && line.find(": ") != std::string::npos && sizes != std::string::npos)
            pages.back().push_back(line.substr(sizes + 6));
    }
    return pages;
}

// ASSERT macros need a function returning void, so a failed load is only recorded here and the
// test goes on with a default PdfDoc.
PdfDoc load(const fs::path& path) {
    Document document = document_from(load_pdf_document(path));
    EXPECT_TRUE(std::holds_alternative<PdfDoc>(document));
    return std::holds_alternative<PdfDoc>(document) ? std::move(std::get<PdfDoc>(document)) : PdfDoc{};
}

}  // namespace

TEST(PdfCompression, EveryPageBecomesOneJpegTurnedWithTheView) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-compress");
    const fs::path source = folder / "report.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf({Page{595, 842}, Page{842, 595}, Page{612, 792}}));
    PdfDoc pdf = load(source);
    ASSERT_EQ(pdf.page_count(), 3u);
    // The source on disk has grown large (sparse, so the test stays quick): the result is kept.
    fs::resize_file(source, 100'000'000);

    struct Case {
        std::uint16_t rotation;
        // Expected size in points after the view's turn; at 90 degrees width and height trade
        // places.
        std::vector<PageFacts> pages;
        std::vector<std::string> images;
    };
    // Upright, an image is 1400 pixels wide and its height follows the page's shape, rounded to
    // the nearest pixel: 1400 * 842 / 595 = 1981.2 gives 1981, and 1400 * 792 / 612 = 1811.8 gives
    // 1812. The turn is applied to that result, so at 90 degrees the 1400 becomes the height.
    const Case CASES[] = {
        {0, {{595, 842}, {842, 595}, {612, 792}}, {"1400 x 1981", "1400 x 989", "1400 x 1812"}},
        {90, {{842, 595}, {595, 842}, {792, 612}}, {"1981 x 1400", "989 x 1400", "1812 x 1400"}},
        {180, {{595, 842}, {842, 595}, {612, 792}}, {"1400 x 1981", "1400 x 989", "1400 x 1812"}},
    };
    const fs::path output = folder / "report_compressed.pdf";
    // The runs share one output name, so a later run has to replace the earlier file; the swapped
    // sizes at 90 degrees would expose a stale one.
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.rotation);
        pdf.rotation = c.rotation;
        const ToolOutcome outcome = compress_pdf(pdf);
        ASSERT_TRUE(outcome.ok) << outcome.message;
        // 100,000,000 / 1,048,576 = 95.37, shown as 95.4 MB. Matching only the start leaves the
        // size of the result open.
        EXPECT_EQ(outcome.message.rfind("圧縮完了: report_compressed.pdf  95.4 MB → ", 0), 0u) << outcome.message;
        const std::vector<PageFacts> pages = read_pages(output);
        ASSERT_EQ(pages.size(), 3u);
        const auto images = page_images(output);
        ASSERT_EQ(images.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(pages[i].width, c.pages[i].width, 0.01);
            EXPECT_NEAR(pages[i].height, c.pages[i].height, 0.01);
            // The turn is in the page size and the pixels; a rotation entry on top of it would
            // turn the page twice.
            EXPECT_EQ(pages[i].rotation, 0);
            // Comparing whole lists also proves that the page shows exactly one image.
            EXPECT_EQ(images[i], std::vector<std::string>{c.images[i]});
        }
    }
    // Only JPEG image data: every stream with an image is DCT-encoded.
    const std::string expanded = pdf_fixture::run("qpdf --qdf --object-streams=disable " + pdf_fixture::quoted(output) + " -");
    std::size_t images = 0, jpegs = 0;
    for (std::size_t at = 0; (at = expanded.find("/Subtype /Image", at)) != std::string::npos; ++at) ++images;
    for (std::size_t at = 0; (at = expanded.find("/DCTDecode", at)) != std::string::npos; ++at) ++jpegs;
    EXPECT_EQ(images, 3u);
    EXPECT_EQ(jpegs, 3u);
}

TEST(PdfCompression, ResultNotSmallerIsRemovedAndAnEarlierFileSurvives) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-compress-small");
    const fs::path source = folder / "tiny.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    PdfDoc pdf = load(source);
    const fs::path output = folder / "tiny_compressed.pdf";
    pdf_fixture::write_file(output, "an earlier result");

    // One generated page takes far fewer bytes than a 1400 x 1981 JPEG of it, so this run ends
    // with a result that is not kept.
    ToolOutcome outcome = compress_pdf(pdf);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message.rfind("既に十分小さいため圧縮できませんでした（" + format_file_size(pdf.file_size) + " → ", 0), 0u)
        << outcome.message;
    EXPECT_EQ(pdf_fixture::read_file(output), "an earlier result");

    // Emptied on disk since it was opened: the tool reads the file as it is now, which is no PDF.
    fs::resize_file(source, 0);
    outcome = compress_pdf(pdf);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "PDF 読み込み失敗: " + pdf_error_description(FPDF_ERR_FORMAT));
    EXPECT_EQ(pdf_fixture::read_file(output), "an earlier result");
    // Nothing else was left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    // The source and the earlier result; a third entry would be a leftover temporary.
    EXPECT_EQ(files, 2u);
}

// The file may have changed since it was loaded: the sizes compared and shown are the
// source's when the tool runs, never the size recorded at load.
TEST(PdfCompression, TheSourceIsJudgedAsItIsOnDiskNow) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-compress-now");
    const fs::path source = folder / "report.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    PdfDoc pdf = load(source);
    const std::uint64_t small = fs::file_size(source);
    const fs::path output = folder / "report_compressed.pdf";

    struct Case {
        const char* name;
        std::uint64_t recorded_size;  // stale
        std::uint64_t on_disk;
        bool kept;
    };
    const Case CASES[] = {
        {"small at load, large now", small, 100'000'000, true},
        {"large at load, small now", 100'000'000, small, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Growing pads the file with zeros and shrinking back to `small` cuts off just that
        // padding, so the PDF's own bytes survive both cases.
        fs::resize_file(source, c.on_disk);
        pdf.file_size = c.recorded_size;
        const ToolOutcome outcome = compress_pdf(pdf);
        EXPECT_EQ(outcome.ok, c.kept) << outcome.message;
        EXPECT_EQ(fs::exists(output), c.kept);
        EXPECT_NE(outcome.message.find(format_file_size(c.on_disk) + " → "), std::string::npos) << outcome.message;
        // Without this the first case's output would still be there when the second checks that
        // none exists. Removing a file that is not there is no error.
        fs::remove(output);
    }
}

// The width is the digit count of the total, but at least two: 9 pages still give p01, 120 give
// p001 and 1000 give p0001.
TEST(PdfSplit, FileNamesPadToTheDigitsOfTheCount) {
    struct Case {
        std::size_t number, count;
        const char* expected;
    };
    const Case CASES[] = {
        {1, 9, "report_p01.pdf"},    {9, 9, "report_p09.pdf"},     {12, 12, "report_p12.pdf"},
        {1, 120, "report_p001.pdf"}, {120, 120, "report_p120.pdf"}, {7, 1000, "report_p0007.pdf"},
        {1, 1, "report_p01.pdf"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(split_page_file_name("report", c.number, c.count), c.expected);
    }
}

TEST(PdfSplit, WritesOnePageFilePerPageWithTheViewRotationAdded) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-split");
    const fs::path source = folder / "report.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf({Page{595, 842, 0}, Page{595, 842, 270}, Page{842, 595, 90}}));
    PdfDoc pdf = load(source);
    ASSERT_EQ(pdf.page_count(), 3u);

    struct Case {
        std::uint16_t rotation;
        // Each page's own rotation plus the view's, modulo a full turn, in quarter turns.
        std::array<int, 3> quarter_turns;
    };
    // The pages start at 0, 270 and 90 degrees. With the view at 270 the second page has 270 + 270
    // = 540, which is 180 or 2 quarter turns, and the third has 90 + 270 = 360, which is 0.
    const Case CASES[] = {{0, {0, 3, 1}}, {90, {1, 0, 2}}, {270, {3, 2, 0}}};  // the second run reuses the folder
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.rotation);
        pdf.rotation = c.rotation;
        const ToolOutcome outcome = split_pdf(pdf);
        ASSERT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(outcome.message, "分割保存完了: report_pages/ に 3ページを保存しました");
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // File names count pages from 1, while the index counts from 0.
            const auto pages = read_pages(folder / "report_pages" / split_page_file_name("report", i + 1, 3));
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0].rotation, c.quarter_turns[i]);
        }
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "report_pages")) ++files;
    // Three runs wrote the same three names, so later runs replaced the files and left no extra
    // ones.
    EXPECT_EQ(files, 3u);
}

// The steps build on each other: `pdf` keeps the three pages it was loaded with while the file and
// the output folder change under it, so their order matters.
TEST(PdfSplit, Failures) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-split-fail");
    const fs::path source = folder / "doc.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf(pdf_fixture::a4_pages(3)));
    PdfDoc pdf = load(source);
    ASSERT_EQ(pdf.page_count(), 3u);

    // A file where the folder should go.
    pdf_fixture::write_file(folder / "doc_pages", "in the way");
    ToolOutcome outcome = split_pdf(pdf);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("(os error "), std::string::npos) << outcome.message;
    // Clears the way, so that the next run can make its folder.
    fs::remove(folder / "doc_pages");

    // The file on disk lost a page since it was opened: the missing page fails to copy,
    // the pages before it stay written.
    pdf_fixture::write_file(source, pdf_fixture::make_pdf(pdf_fixture::a4_pages(2)));
    outcome = split_pdf(pdf);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "3ページ目のコピー失敗: " + pdf_error_description(1)) << outcome.message;
    EXPECT_TRUE(fs::exists(folder / "doc_pages" / "doc_p01.pdf"));
    EXPECT_TRUE(fs::exists(folder / "doc_pages" / "doc_p02.pdf"));
    EXPECT_FALSE(fs::exists(folder / "doc_pages" / "doc_p03.pdf"));

    // A page file that cannot be written: a folder holds its name.
    fs::remove(folder / "doc_pages" / "doc_p02.pdf");
    // The page file has to go first, since a directory cannot be created over a regular file.
    fs::create_directories(folder / "doc_pages" / "doc_p02.pdf");
    outcome = split_pdf(pdf);
    EXPECT_FALSE(outcome.ok);
    // The source still lacks page 3, yet the error names page 2: a page is saved before the next
    // one is copied.
    EXPECT_EQ(outcome.message.rfind("2ページ目の保存失敗: ", 0), 0u) << outcome.message;

    // The source vanished.
    fs::remove(source);
    outcome = split_pdf(pdf);
    EXPECT_EQ(outcome.message, "PDF 読み込み失敗: No such file or directory (os error 2)");
}

// A "{stem}_pages" that is a link (to another folder, or to none yet) is refused with the
// system's text; nothing is written where it points.
TEST(PdfSplit, APagesFolderThatIsALinkIsRefused) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-split-link");
    pdf_fixture::write_file(folder / "made.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(2)));
    pdf_fixture::run("qpdf " + pdf_fixture::quoted(folder / "made.pdf") + " " + pdf_fixture::quoted(folder / "doc.pdf"));
    PdfDoc pdf = load(folder / "doc.pdf");
    ASSERT_EQ(pdf.page_count(), 2u);
    fs::create_directories(folder / "elsewhere");
    // The name split would give page 1, so a write through the link would destroy this text.
    pdf_fixture::write_file(folder / "elsewhere" / "doc_p01.pdf", "precious");

    struct Case {
        const char* name;
        std::string target;
    };
    const Case CASES[] = {
        {"a folder", "elsewhere"},
        {"nothing yet", "missing"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A symlink can be made before its target exists, which is how the second case gets a
        // dangling one.
        fs::create_symlink(folder / c.target, folder / "doc_pages");
        const ToolOutcome outcome = split_pdf(pdf);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, platform::os_error_text(ELOOP));
        // Removes the link itself, not the folder it points to, and frees the name for the next
        // case.
        fs::remove(folder / "doc_pages");
    }
    EXPECT_TRUE(pdf_fixture::read_file(folder / "elsewhere" / "doc_p01.pdf") == "precious") << "overwritten through the link";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder / "elsewhere")) ++files;
    EXPECT_EQ(files, 1u);
    // Following the dangling link to create the folder would have made this one.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A PDF tool stepped frame by frame shows its pages done; a cancel halfway ends its engine and
// leaves nothing behind: no compressed file, no page file, no folder it made, no temporary.
TEST(PdfTools, ACancelledToolLeavesNothingBehind) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-cancel");
    const fs::path source = folder / "long.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_pdf(pdf_fixture::a4_pages(40)));
    PdfDoc pdf = load(source);
    ASSERT_EQ(pdf.page_count(), 40u);
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "compression");
        std::unique_ptr<ToolWork> work = split ? start_pdf_split(pdf) : start_pdf_compression(pdf);
        std::optional<ToolOutcome> outcome;
        // Stops with a few of the 40 pages done, so the cancel lands in the middle of the work.
        // The step limit keeps a tool that makes no progress from hanging the test.
        for (int step = 0; step < 10'000 && !outcome && work->progress().done < 3; ++step) outcome = work->step(0.005);
        // The message is evaluated only if the assertion fails, which is when an outcome exists to
        // read it from.
        ASSERT_FALSE(outcome.has_value()) << outcome->message;
        EXPECT_EQ(work->progress().total, 40u);
        EXPECT_EQ(work->progress().unit, WorkUnit::Pages);
        work->cancel();
        work.reset();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
        // The listing includes folders, so a leftover pages folder would show up even if it were
        // empty.
        EXPECT_EQ(names, std::vector<std::string>{"long.pdf"});
    }
}

// However much of the new file has come from the engine, a step given no time writes at most
// one slice of it and leaves the rest for the next step, so the window draws in between. A
// copy that will be kept is written whole; one that has grown as large as its source is only
// counted from there on (it will not be kept), and the notice still gives its whole size.
TEST(PdfTools, StepsWriteTheOutputASliceAtATime) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-slices");
    const fs::path source = folder / "text.pdf";
    pdf_fixture::write_file(source, pdf_fixture::make_text_pdf(8));
    const std::uintmax_t source_size = fs::file_size(source);
    PdfDoc pdf = load(source);
    const fs::path output = folder / "text_compressed.pdf";
    const auto bytes_in_folder = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path() != source) bytes += entry.file_size();
        return bytes;
    };
    std::uintmax_t copy_size = 0;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "not smaller");
        // Sparse: a source this large makes the copy smaller, so it is kept.
        fs::resize_file(source, kept ? 1'000'000'000 : source_size);
        std::unique_ptr<ToolWork> work = start_pdf_compression(pdf);
        std::optional<ToolOutcome> outcome;
        std::uintmax_t written = 0, most_on_disk = 0;
        int writing_steps = 0;
        for (int step = 0; step < 100'000 && !outcome; ++step) {
            // Time for the engine to send more than a slice before the next step.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            outcome = work->step(0.0);
            const std::uintmax_t now = bytes_in_folder();
            ASSERT_LE(now, written + PDF_TOOL_WRITE_SLICE_BYTES) << "step " << step;
            writing_steps += now > written ? 1 : 0;
            written = now;
            most_on_disk = std::max(most_on_disk, now);
        }
        ASSERT_TRUE(outcome.has_value());
        if (kept) {
            ASSERT_TRUE(outcome->ok) << outcome->message;
            copy_size = fs::file_size(output);
            EXPECT_EQ(copy_size, written);
            EXPECT_GT(copy_size, source_size) << "the copy is larger than the file as it really is";
            EXPECT_GE(writing_steps, 3) << "the copy is several slices long";
            EXPECT_EQ(read_pages(output).size(), 8u);
            fs::remove(output);
        } else {
            EXPECT_FALSE(outcome->ok);
            EXPECT_EQ(outcome->message, "既に十分小さいため圧縮できませんでした（" + format_file_size(source_size) +
                                            " → " + format_file_size(copy_size) + "）");
            EXPECT_LE(most_on_disk, source_size + PDF_TOOL_WRITE_SLICE_BYTES);
            EXPECT_EQ(written, 0u) << "nothing is left";
        }
    }
}

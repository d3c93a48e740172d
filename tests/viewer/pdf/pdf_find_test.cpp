#include "viewer/pdf/pdf_find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "document/document.h"
#include "viewer/pdf/engine_protocol.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"
#include "viewer/pdf/pdf_loader.h"

namespace fs = std::filesystem;
using pdf_fixture::TempFolder;

namespace {

// A4 pages, each drawing `contents[i]` (content stream operators) in 18-point Helvetica.
std::string make_pages_pdf(const std::vector<std::string>& contents) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (const std::string& text : contents) {
        const std::string content = "BT /F1 18 Tf 72 720 Td " + text + " ET";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdf_fixture::assemble_pdf(objects);
}

FindRequest request(std::string_view query, std::uint64_t generation, FindStep step = FindStep::None) {
    return FindRequest{query, generation, step};
}

class PdfFindTest : public testing::Test {
protected:
    PdfDoc& open(const std::string& name, const std::string& bytes) {
        pdf_fixture::write_file(folder_ / name, bytes);
        document_ = document_from(load_pdf_document(folder_ / name));
        EXPECT_TRUE(std::holds_alternative<PdfDoc>(document_)) << std::get<ErrorDoc>(document_).message;
        return std::get<PdfDoc>(document_);
    }

    // Searches in steps of no time at all, waiting for the engine in between, until the count is whole.
    static FindStatus search_to_end(PdfDoc& document, std::string_view query, std::uint64_t generation) {
        FindStatus status = find_in_pdf(document, request(query, generation), 0.0);
        for (int i = 0; status.counting && i < 100000; ++i) {
            document.pages->wait(5.0);
            status = find_in_pdf(document, request(query, generation), 0.0);
        }
        return status;
    }

    // The text of page `index`, read through the search's own requests.
    static const PdfPageText& page_text(PdfDoc& document, std::size_t index) {
        document.pages->want_shown_text(index);
        for (int i = 0; document.pages->text(index) == nullptr && i < 1000; ++i) document.pages->wait(5.0);
        const PdfPageText* text = document.pages->text(index);
        EXPECT_NE(text, nullptr);
        static const PdfPageText none;
        return text ? *text : none;
    }

    TempFolder folder_{"pdf-find"};
    Document document_{ErrorDoc{}};
};

}  // namespace

// The engine's text of a real page: the line as drawn, and every character's box on the page,
// in reading order along the line, inside the page, at the height the text was drawn at.
TEST_F(PdfFindTest, TheEngineGivesAPagesTextAndItsCharacterBoxes) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    PdfDoc& document = open("one.pdf", make_pages_pdf({"(Brisklet test) Tj 0 -30 Td (second line) Tj"}));
    const PdfPageText& text = page_text(document, 0);
    EXPECT_EQ(text.text, "Brisklet test\nsecond line");
    ASSERT_EQ(text.chars.size(), text.text.size()) << "ASCII: one character a byte";
    float last_left = -1.0f;
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        SCOPED_TRACE(i);
        const PdfTextChar& c = text.chars[i];
        EXPECT_EQ(c.offset, i);
        if (text.text[i] == '\n') {
            last_left = -1.0f;
            continue;
        }
        if (text.text[i] == ' ') continue;
        ASSERT_TRUE(c.has_box());
        EXPECT_GT(c.left, last_left) << "left to right along the line";
        last_left = c.left;
        EXPECT_GE(c.left, 72.0f / 595.0f - 0.01f);
        EXPECT_LE(c.right, 1.0f);
        // Baseline 720 points up a 842-point page, 18-point text: its boxes lie just above it.
        const float baseline = i < 13 ? (842.0f - 720.0f) / 842.0f : (842.0f - 690.0f) / 842.0f;
        EXPECT_NEAR(c.bottom, baseline, 0.01f);
        EXPECT_LT(c.top, c.bottom);
    }
}

// What the search finds: words split over text objects on a line still match, case folds
// unless the query has capitals, and nothing is found across the line end.
TEST_F(PdfFindTest, MatchesAcrossTextRunsOnALine) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    PdfDoc& document = open("runs.pdf", make_pages_pdf({"(The time) Tj (out came) Tj 0 -30 Td (at noon, Time) Tj 0 -30 Td (out) Tj"}));
    struct Case {
        const char* query;
        std::size_t total;
    };
    const Case CASES[] = {{"timeout", 1}, {"time", 2}, {"Time", 1}, {"noon", 1}, {"Timeout", 0}, {"came at", 0}};
    std::uint64_t generation = 1;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.query);
        const FindStatus status = search_to_end(document, c.query, ++generation);
        EXPECT_FALSE(status.counting);
        EXPECT_EQ(status.total, c.total);
    }
    search_to_end(document, "timeout", ++generation);
    const PdfMatch* match = document.find.results.current();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(page_text(document, 0).text.substr(match->begin, match->end - match->begin), "timeout");
}

// Next and previous go from page to page, round the ends once all is counted; the first match
// current is the first at or after the page shown.
TEST_F(PdfFindTest, NextAndPreviousCrossPages) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    PdfDoc& document = open("three.pdf", make_pages_pdf({"(a fox, a fox) Tj", "(no animal) Tj", "(the fox) Tj"}));
    document.current_page = 1;
    ASSERT_EQ(search_to_end(document, "fox", 1).total, 3u);
    struct Case {
        FindStep step;
        std::uint32_t page;
        std::size_t current;
        FindWrap wrapped;
    };
    const Case CASES[] = {
        {FindStep::None, 2, 3, FindWrap::None},      // the first at or after page 2 (index 1)
        {FindStep::Next, 0, 1, FindWrap::ToStart},   // round the end
        {FindStep::Next, 0, 2, FindWrap::None},
        {FindStep::Next, 2, 3, FindWrap::None},      // across the page without any
        {FindStep::Previous, 0, 2, FindWrap::None},
        {FindStep::Previous, 0, 1, FindWrap::None},
        {FindStep::Previous, 2, 3, FindWrap::ToEnd},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.current);
        const FindStatus status = find_in_pdf(document, request("fox", 1, c.step), 0.0);
        EXPECT_EQ(status.current, c.current);
        EXPECT_EQ(status.wrapped, c.wrapped);
        ASSERT_NE(document.find.results.current(), nullptr);
        EXPECT_EQ(document.find.results.current()->page, c.page);
    }
}

// A long document is searched in small steps: a step of no time reads at most the pages whose
// texts have come, the count goes on until every page is read, and it ends as one unbounded
// search of the same document does.
TEST_F(PdfFindTest, AManyPageSearchGoesInBoundedSteps) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    constexpr std::size_t PAGES = 40;
    PdfDoc& document = open("many.pdf", pdf_fixture::make_text_pdf(PAGES));
    FindStatus status = find_in_pdf(document, request("lazy dog", 1), 0.0);
    EXPECT_TRUE(status.counting);
    EXPECT_LE(document.find.next_page, 1u) << "no page's text had come yet";
    std::size_t steps = 0;
    while (status.counting && steps < 100000) {
        const std::size_t before = document.find.next_page;
        document.pages->wait(5.0);
        status = find_in_pdf(document, request("lazy dog", 1), 0.0);
        EXPECT_LE(document.find.next_page, before + 2) << "a step of no time reads a page or two";
        EXPECT_EQ(status.counting, document.find.next_page < PAGES);
        ++steps;
    }
    EXPECT_FALSE(status.counting);
    EXPECT_EQ(status.total, PAGES * 60);
    EXPECT_GE(steps, PAGES / 2);

    PdfDoc& whole = open("many-again.pdf", pdf_fixture::make_text_pdf(PAGES));
    const FindStatus unbounded = find_in_pdf(whole, request("lazy dog", 1), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(unbounded.counting);
    EXPECT_EQ(unbounded.total, status.total);
}

// PageText frames are taken only whole and consistent.
TEST(PdfPageTextFrame, MalformedFramesAreRefused) {
    const auto good = [] {
        PdfPageText text;
        text.page = 3;
        text.text = "a\xC3\xA9\n";  // a, é, line end
        text.chars = {{0, 0.1f, 0.1f, 0.2f, 0.2f}, {1, 0.2f, 0.1f, 0.3f, 0.2f}, {3, 0, 0, 0, 0}};
        return text;
    };
    const std::vector<std::uint8_t> round = page_text_frame(good());
    const std::optional<PdfPageText> read = read_page_text_frame(std::span(round).subspan(FRAME_HEAD_BYTES));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->page, 3u);
    EXPECT_EQ(read->text, good().text);
    EXPECT_EQ(read->chars.size(), 3u);

    struct Case {
        const char* what;
        void (*spoil)(PdfPageText&);
    };
    const Case CASES[] = {
        {"an offset past the text", [](PdfPageText& t) { t.chars[2].offset = 4; }},
        {"offsets going back", [](PdfPageText& t) { t.chars[1].offset = 0; }},
        {"an offset inside a character", [](PdfPageText& t) { t.chars[2].offset = 2; }},
        {"a first offset past 0", [](PdfPageText& t) { t.chars[0].offset = 1; }},
        {"a box not a number", [](PdfPageText& t) { t.chars[0].left = std::numeric_limits<float>::quiet_NaN(); }},
        {"an infinite box", [](PdfPageText& t) { t.chars[1].bottom = std::numeric_limits<float>::infinity(); }},
        {"a box inside out", [](PdfPageText& t) { t.chars[0].right = 0.0f; }},
        {"a box far off the page", [](PdfPageText& t) { t.chars[0].right = 1.0e6f; }},
        {"text that is not UTF-8", [](PdfPageText& t) { t.text[2] = 'x'; }},
        {"text without characters", [](PdfPageText& t) { t.chars.clear(); }},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        PdfPageText text = good();
        c.spoil(text);
        const std::vector<std::uint8_t> frame = page_text_frame(text);
        EXPECT_FALSE(read_page_text_frame(std::span(frame).subspan(FRAME_HEAD_BYTES)));
    }
    struct Cut {
        const char* what;
        std::size_t drop;   // bytes cut off the end
        std::size_t extra;  // bytes added at the end
    };
    const Cut CUTS[] = {{"cut inside the last box", 3, 0}, {"cut inside the count", round.size() - FRAME_HEAD_BYTES - 10, 0},
                        {"a byte more", 0, 1}, {"a character more than counted", 0, 20}};
    for (const Cut& cut : CUTS) {
        SCOPED_TRACE(cut.what);
        std::vector<std::uint8_t> payload(round.begin() + FRAME_HEAD_BYTES, round.end() - static_cast<std::ptrdiff_t>(cut.drop));
        payload.insert(payload.end(), cut.extra, 0);
        EXPECT_FALSE(read_page_text_frame(payload));
    }
    FrameWriter huge(EngineMessage::PageText);
    huge.u32(0).text("").u32(PDF_MAX_PAGE_CHARS + 1);
    const std::vector<std::uint8_t> too_many = huge.finish();
    EXPECT_FALSE(read_page_text_frame(std::span(too_many).subspan(FRAME_HEAD_BYTES))) << "more characters than a page may have";
}

// Selections on a real page's text: from one character to another in either order, the whole
// page, what is copied, and the rectangles drawn, one a line.
TEST_F(PdfFindTest, SelectionExtentsAndCopiedText) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    PdfDoc& document = open("select.pdf", make_pages_pdf({"(First line) Tj 0 -30 Td (second line) Tj"}));
    const PdfPageText& text = page_text(document, 0);
    ASSERT_EQ(text.text, "First line\nsecond line");
    struct Case {
        std::size_t from;
        std::size_t to;
        const char* copied;
        std::size_t rects;
    };
    const Case CASES[] = {
        {0, 4, "First", 1}, {4, 0, "First", 1}, {6, 13, "line\nsec", 2}, {21, 21, "e", 1}, {0, 999, "First line\nsecond line", 2},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.copied);
        const PdfSelection selection = select_chars(text, c.from, c.to);
        EXPECT_EQ(selected_text(text, selection), c.copied);
        EXPECT_EQ(text_range_rects(text, selection.begin, selection.end).size(), c.rects);
    }
    EXPECT_EQ(selected_text(text, select_page(text)), "First line\nsecond line");
    PdfSelection elsewhere = select_page(text);
    elsewhere.page = 1;
    EXPECT_EQ(selected_text(text, elsewhere), "") << "a selection made on another page copies nothing of this one";

    // The pointer on a character's box finds that character; beside the text, the nearest one.
    const PdfTextChar& s = text.chars[11];
    EXPECT_EQ(char_at_point(text, (s.left + s.right) / 2, (s.top + s.bottom) / 2), 11u);
    EXPECT_EQ(char_at_point(text, 0.95f, (s.top + s.bottom) / 2), 21u) << "right of the second line: its last character";
}

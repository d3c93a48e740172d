/*
 * Loads small PDFs written on the spot and checks what the viewer gets back: page count, sizes in
 * points and pixels, drawn pixels and the notices shown to the reader. A typical test writes a
 * file into a temporary folder, turns the load result into a Document, takes the PdfDoc out of it
 * and then asks its page store for sizes and images. Since only the first page comes with the
 * document, later sizes are settled before they are compared, and page_image settles a page before
 * reading it. Two tests of render size arithmetic need neither a file nor an engine.
 */
#include "viewer/pdf/pdf_loader.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "document/document.h"
#include "platform/platform.h"
#include "viewer/pdf/pdf_engine.h"
#include "viewer/pdf/pdf_engine_required.h"
#include "viewer/pdf/pdf_fixture.h"

namespace fs = std::filesystem;
using pdf_fixture::Page;
using pdf_fixture::TempFolder;

namespace {

struct Rgba {
    int r, g, b, a;
};

// The pixel at (x, y) points from the page's lower-left corner, on an unturned A4 page.
Rgba pixel_at_points(const PixelImage& image, double x, double y, double page_height = 842.0) {
    // Pixels per point, from the 595-point width of A4: 1400 / 595 is about 2.353. A page of
    // another width would be sampled in the wrong place.
    const double scale = image.width / 595.0;
    const auto px = static_cast<std::size_t>(x * scale);
    // PDF y runs upwards and image rows run downwards, hence the flip: y = 200 gives (842 - 200) *
    // 2.353, row 1510. Keep y a little above 0, because y = 0 gives row 1981, one past the last
    // row of a 1981-row image.
    const auto py = static_cast<std::size_t>((page_height - y) * scale);
    const std::uint8_t* p = image.pixels.data() + (py * image.width + px) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Page `index` as the engine rendered it for the view, waiting for it if need be.
PixelImage page_image(const PdfDoc& pdf, std::size_t index) {
    pdf.pages->settle(index, 10.0);
    const CachedPage* page = pdf.pages->page(index);
    // ASSERT_NE returns no value, so it cannot be used in a function that returns an image. The
    // failure is recorded here and the caller gets an empty image.
    EXPECT_NE(page, nullptr);
    return page ? page->pixels : PixelImage{};
}

// Streamed into failed assertions, so that a load that gave no PdfDoc reports the loader's own
// message, or else which variant came instead.
std::string error_of(const Document& document) {
    const auto* error = std::get_if<ErrorDoc>(&document);
    return error ? error->message : "(not an error: variant " + std::to_string(document.index()) + ")";
}

}  // namespace

TEST(PdfLoader, RendersEveryPage1400PixelsWide) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-sizes");
    struct Case {
        Page page;
        float points_width, points_height;  // as the engine reports them: after the page's own rotation
        std::uint32_t width, height;
    };
    // Heights follow from scaling the width to 1400: 842 * 1400 / 595 = 1981.2 gives 1981, and 792
    // * 1400 / 612 = 1811.8 gives 1812. The page turned by 270 swaps its sides first, so it
    // matches the landscape row.
    const Case CASES[] = {
        {{595, 842}, 595, 842, 1400, 1981},        // A4 portrait
        {{842, 595}, 842, 595, 1400, 989},         // A4 landscape
        {{612, 792}, 612, 792, 1400, 1812},        // US Letter
        {{595, 842, 270}, 842, 595, 1400, 989},    // a page turned by its own /Rotate
    };
    std::vector<Page> pages;
    for (const Case& c : CASES) pages.push_back(c.page);
    const fs::path path = folder / "sizes.pdf";
    const std::string bytes = pdf_fixture::make_pdf(pages);
    pdf_fixture::write_file(path, bytes);

    const Document document = document_from(load_pdf_document(path));
    // Points into `document`, which therefore has to stay alive and unchanged while `pdf` is used.
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    ASSERT_EQ(pdf->page_count(), std::size(CASES));
    EXPECT_EQ(pdf->file_size, bytes.size());
    EXPECT_EQ(pdf->path, path);
    EXPECT_EQ(pdf->current_page, 0u);
    EXPECT_EQ(pdf->zoom, 1.0f);
    EXPECT_EQ(pdf->rotation, 0);
    EXPECT_EQ(pdf->pages->cached_pages(), 1u) << "only the first page comes with the document";
    pdf->pages->settle_sizes(10.0);  // the sizes after the first come while the document shows
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pdf->pages->size(i).width, CASES[i].points_width);
        EXPECT_EQ(pdf->pages->size(i).height, CASES[i].points_height);
        // Asked before page_image requests the page, then compared with the same numbers as the
        // image: the size announced for a page must equal the size rendered.
        EXPECT_EQ(pdf->pages->shown_pixels(i), std::make_pair(CASES[i].width, CASES[i].height));
        const PixelImage image = page_image(*pdf, i);
        EXPECT_EQ(image.width, CASES[i].width);
        EXPECT_EQ(image.height, CASES[i].height);
        EXPECT_FALSE(pdf->pages->page(i)->texture.has_value());
    }
}

TEST(PdfLoader, PagesAreWhiteWithContentAnnotationsAndFormFieldsDrawn) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-pixels");
    const fs::path path = folder / "drawn.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_pdf(pdf_fixture::a4_pages(1), {true, true}));
    const Document document = document_from(load_pdf_document(path));
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    const PixelImage image = page_image(*pdf, 0);

    const Rgba corner = pixel_at_points(image, 5, 5);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 255);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(corner.a, 255);
    // The middle of the black square that make_pdf draws from (100, 100) to (300, 300); a sum of 0
    // means all three channels are 0.
    const Rgba square = pixel_at_points(image, 200, 200);
    EXPECT_EQ(square.r + square.g + square.b, 0);
    const Rgba annotation = pixel_at_points(image, 400, 650);
    EXPECT_GT(annotation.r, 200);
    EXPECT_LT(annotation.g, 60);
    EXPECT_LT(annotation.b, 60);

    // The field's value is drawn in blue somewhere inside its rectangle.
    bool blue_text = false;
    // Where the glyphs land is up to the engine, so the field is searched, staying 2 points inside
    // its edges. Half a point is about 1.2 pixels, fine enough to meet the strokes of 24-point
    // letters.
    for (double x = 102; x < 398 && !blue_text; x += 0.5)
        for (double y = 402; y < 438 && !blue_text; y += 0.5) {
            const Rgba p = pixel_at_points(image, x, y);
            blue_text = p.b > 150 && p.r < 100 && p.g < 100;
        }
    EXPECT_TRUE(blue_text);
    // Alpha is the fourth byte of each pixel. ASSERT stops at the first bad one instead of
    // reporting up to 2.7 million.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) ASSERT_EQ(image.pixels[i], 255) << "pixel " << i / 4;
}

TEST(PdfLoader, StopsAtTheFirstPageThatCannotBeLoadedAndSaysWhere) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-broken");
    const std::string six = pdf_fixture::make_pdf(pdf_fixture::a4_pages(6));
    std::vector<Page> tree_pages = pdf_fixture::a4_pages(6);
    tree_pages[4].broken = true;
    const std::string reason = "ページが見つからないか、壊れています (FPDF_ERR_PAGE)";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t kept;
        std::string notice;
    };
    // Both kinds of damage leave /Count at 6, so the notice can still name the full total. Pages
    // before the bad one are kept and those after it are dropped, even though they are intact:
    // damage on page 2 keeps 1 page, which has its own wording instead of a range.
    const Case CASES[] = {
        {"page 5 overwritten by an array", pdf_fixture::damage_page_object(folder, six, 5, "[ 1 2 3 ]"), 4,
         "5ページ目を読み込めませんでした: " + reason + "（全6ページ中 1〜4ページを表示）"},
        {"page 2 overwritten by null", pdf_fixture::damage_page_object(folder, six, 2, "null"), 1,
         "2ページ目を読み込めませんでした: " + reason + "（全6ページ中 1ページ目のみを表示）"},
        {"page tree naming a font as page 5", pdf_fixture::make_pdf(tree_pages), 4,
         "5ページ目を読み込めませんでした: " + reason + "（全6ページ中 1〜4ページを表示）"},
        {"intact", six, 6, ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // damage_page_object returns an empty string when a tool fails or the page is not found.
        ASSERT_FALSE(c.bytes.empty()) << "qpdf or fix-qdf failed";
        pdf_fixture::write_file(folder / "document.pdf", c.bytes);
        const Document document = document_from(load_pdf_document(folder / "document.pdf"));
        const auto* pdf = std::get_if<PdfDoc>(&document);
        ASSERT_NE(pdf, nullptr) << error_of(document);
        pdf->pages->settle_sizes(10.0);  // the sizes after the first come while the document shows
        EXPECT_EQ(pdf->page_count(), c.kept);
        // No notice at all counts as "", which is what the intact file expects. A bad page is
        // reported through take_notice, while load_notice stays empty.
        EXPECT_EQ(pdf->pages->take_notice().value_or(""), c.notice);
        EXPECT_EQ(pdf->load_notice, "");
    }
}

TEST(PdfLoader, RenderSizeRounding) {
    struct Case {
        float width, height;
        std::int32_t pixel_width, pixel_height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values match scaling by 1400 / width and then clamping to int32. With width 0
    // the scale is infinite: 0 times infinity is NaN and gives 0, while the height gives the
    // largest int32.
    const Case CASES[] = {
        {595, 842, 1400, 1981},
        {842, 595, 1400, 989},
        {612, 792, 1400, 1812},
        {1400, 0.5f, 1400, 1},  // 0.5 rounds away from zero
        {2800, 1, 1400, 1},     // 0.5 again
        {1, 1e9f, 1400, std::numeric_limits<std::int32_t>::max()},
        {0, 842, 0, std::numeric_limits<std::int32_t>::max()},
        {nan, 842, 0, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const RenderSize size = pdf_render_size(c.width, c.height);
        EXPECT_EQ(size.width, c.pixel_width);
        EXPECT_EQ(size.height, c.pixel_height);
    }
}

TEST(PdfLoader, PagesTooTallForTheBitmapBoundRenderNarrower) {
    struct Case {
        float width, height;
        std::uint64_t max_bytes;
        std::int32_t pixel_width, pixel_height;
    };
    constexpr std::int32_t MAX_INT = std::numeric_limits<std::int32_t>::max();
    // The result is the widest whole number of pixels whose image, in proportion and at 4 bytes a
    // pixel, stays within the bound. For 1 x 4 points and 39,999 bytes, 50 x 200 needs 40,000, so
    // 49 x 196 with 38,416 bytes is chosen.
    const Case CASES[] = {
        {595, 842, PDF_MAX_BITMAP_BYTES, 1400, 1981},
        {1400, 191739, PDF_MAX_BITMAP_BYTES, 1400, 191739},  // 1,073,738,400 bytes: just fits
        {1400, 191740, PDF_MAX_BITMAP_BYTES, 1399, 191603},  // 5,600 bytes more than fit
        {10, 1400, PDF_MAX_BITMAP_BYTES, 1384, 193760},
        {1, 14400, PDF_MAX_BITMAP_BYTES, 136, 1958400},
        {1, 4, 4 * 50 * 200, 50, 200},            // exactly the bound
        {1, 4, 4 * 50 * 200 - 1, 49, 196},
        {1, 1e9f, PDF_MAX_BITMAP_BYTES, 1400, MAX_INT},  // not one pixel across fits: left to fail
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " within " + std::to_string(c.max_bytes));
        const RenderSize size = pdf_fitted_render_size(c.width, c.height, c.max_bytes);
        EXPECT_EQ(size.width, c.pixel_width);
        EXPECT_EQ(size.height, c.pixel_height);
    }
}

TEST(PdfLoader, ATooTallPageIsShownNarrower) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-huge");
    pdf_fixture::write_file(folder / "strip.pdf", pdf_fixture::make_pdf({Page{}, Page{1, 14400}, Page{}}));
    const Document document = document_from(load_pdf_document(folder / "strip.pdf"));
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    ASSERT_EQ(pdf->page_count(), 3u);
    // Rendering a page narrower is not reported to the reader, and its size in points stays as the
    // file gives it.
    EXPECT_TRUE(pdf->load_notice.empty());
    pdf->pages->settle_sizes(10.0);
    EXPECT_EQ(pdf->pages->size(1).width, 1.0f);
    EXPECT_EQ(pdf->pages->size(1).height, 14400.0f);
    const PixelImage strip = page_image(*pdf, 1);
    EXPECT_LT(strip.width, std::uint32_t{PDF_RENDER_WIDTH});
    EXPECT_GT(strip.width, 0u);
    // Widened to 64 bits before multiplying, so that an oversized image could not wrap around and
    // pass.
    EXPECT_LE(std::uint64_t{strip.width} * strip.height * 4, PDF_SHOWN_PAGE_BYTES);
    EXPECT_EQ(strip.height, strip.width * 14400u);
    EXPECT_EQ(pdf->pages->shown_pixels(1), std::make_pair(strip.width, strip.height));
    for (const std::size_t full : {0u, 2u}) EXPECT_EQ(page_image(*pdf, full).width, std::uint32_t{PDF_RENDER_WIDTH});
}

TEST(PdfLoader, PagesBeyondThePageLimitAreCountedInTheNotice) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-many");
    pdf_fixture::write_file(folder / "five.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(5)));
    // The second argument caps the pages at 3 of the 5. Unlike a damaged page, this is known as
    // soon as the document loads, so the count and load_notice are checked without settling sizes.
    const Document document = document_from(load_pdf_document(folder / "five.pdf", 3));
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    EXPECT_EQ(pdf->page_count(), 3u);
    EXPECT_EQ(pdf->load_notice, "ページ数が上限を超えるため、全5ページ中 1〜3ページを表示しています");
}


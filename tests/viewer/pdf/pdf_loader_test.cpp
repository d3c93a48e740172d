#include "viewer/pdf/pdf_loader.h"

#include <gtest/gtest.h>

#include "codec/quarter_turn.h"
#include "core/texts.h"
#include "document/document.h"
#include "platform/platform.h"
#include "viewer/pdf/page_store.h"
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
    const double scale = image.width / 595.0;
    const auto px = static_cast<std::size_t>(x * scale);
    const auto py = static_cast<std::size_t>((page_height - y) * scale);
    const std::uint8_t* p = image.pixels.data() + (py * image.width + px) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

PixelImage page_image(const PdfDoc& pdf, std::size_t index) {
    auto image = unpack_page(pdf.pages.at(index));
    EXPECT_TRUE(image.ok());
    return image.ok() ? std::move(image.value()) : PixelImage{};
}

std::string error_of(const Document& document) {
    const auto* error = std::get_if<ErrorDoc>(&document);
    return error ? error->message : "(not an error: variant " + std::to_string(document.index()) + ")";
}

// Limits without the clock: what a test checks must not depend on how busy the machine is.
PdfLoadLimits untimed(std::uint64_t kept_bytes = PDF_MAX_KEPT_BYTES, std::size_t max_pages = PDF_MAX_PAGES) {
    return PdfLoadLimits{kept_bytes, max_pages, [](std::size_t, bool) { return PdfStop::None; }};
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
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    ASSERT_EQ(pdf->pages.size(), std::size(CASES));
    EXPECT_EQ(pdf->page_textures.size(), std::size(CASES));
    EXPECT_EQ(pdf->file_size, bytes.size());
    EXPECT_EQ(pdf->path, path);
    EXPECT_EQ(pdf->current_page, 0u);
    EXPECT_EQ(pdf->zoom, 1.0f);
    EXPECT_EQ(pdf->rotation, 0);
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pdf->pages[i].width, CASES[i].width);
        EXPECT_EQ(pdf->pages[i].height, CASES[i].height);
        EXPECT_EQ(pdf->page_sizes[i].width, CASES[i].points_width);
        EXPECT_EQ(pdf->page_sizes[i].height, CASES[i].points_height);
        EXPECT_FALSE(pdf->page_textures[i].has_value());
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
    const Rgba square = pixel_at_points(image, 200, 200);
    EXPECT_EQ(square.r + square.g + square.b, 0);
    const Rgba annotation = pixel_at_points(image, 400, 650);
    EXPECT_GT(annotation.r, 200);
    EXPECT_LT(annotation.g, 60);
    EXPECT_LT(annotation.b, 60);

    // The field's value is drawn in blue somewhere inside its rectangle.
    bool blue_text = false;
    for (double x = 102; x < 398 && !blue_text; x += 0.5)
        for (double y = 402; y < 438 && !blue_text; y += 0.5) {
            const Rgba p = pixel_at_points(image, x, y);
            blue_text = p.b > 150 && p.r < 100 && p.g < 100;
        }
    EXPECT_TRUE(blue_text);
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
        ASSERT_FALSE(c.bytes.empty()) << "qpdf or fix-qdf failed";
        pdf_fixture::write_file(folder / "document.pdf", c.bytes);
        const Document document = document_from(load_pdf_document(folder / "document.pdf"));
        const auto* pdf = std::get_if<PdfDoc>(&document);
        ASSERT_NE(pdf, nullptr) << error_of(document);
        EXPECT_EQ(pdf->pages.size(), c.kept);
        EXPECT_EQ(pdf->page_sizes.size(), c.kept);
        EXPECT_EQ(pdf->page_textures.size(), c.kept);
        EXPECT_EQ(pdf->load_notice, c.notice);
    }
}

TEST(PdfLoader, RenderSizeRounding) {
    struct Case {
        float width, height;
        std::int32_t pixel_width, pixel_height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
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

TEST(PdfLoader, ATooTallPageNoLongerFailsTheDocument) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-huge");
    pdf_fixture::write_file(folder / "strip.pdf", pdf_fixture::make_pdf({Page{}, Page{1, 14400}, Page{}}));
    const Document document = document_from(load_pdf_document(folder / "strip.pdf", untimed()));
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    ASSERT_EQ(pdf->pages.size(), 3u);
    EXPECT_TRUE(pdf->load_notice.empty());
    EXPECT_EQ(pdf->page_sizes[1].width, 1.0f);
    EXPECT_EQ(pdf->page_sizes[1].height, 14400.0f);
    const PackedPage& strip = pdf->pages[1];
    EXPECT_LT(strip.width, std::uint32_t{PDF_RENDER_WIDTH});
    EXPECT_GT(strip.width, 0u);
    EXPECT_LE(std::uint64_t{strip.width} * strip.height * 4, PDF_MAX_BITMAP_BYTES);
    EXPECT_EQ(strip.height, strip.width * 14400u);
    for (const std::size_t full : {0u, 2u}) EXPECT_EQ(pdf->pages[full].width, std::uint32_t{PDF_RENDER_WIDTH});
}

// A page stopped by the time rule, every page after the load's time, and pages beyond the
// memory kept become placeholders that say why; the notice says how many there are.
TEST(PdfLoader, PagesOverTheTimeOrMemoryBoundBecomePlaceholders) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-bounds");
    const fs::path path = folder / "lines.pdf";
    pdf_fixture::write_file(path, pdf_fixture::make_lines_pdf(4, 300));
    const Document whole = document_from(load_pdf_document(path, untimed()));
    ASSERT_TRUE(std::holds_alternative<PdfDoc>(whole)) << error_of(whole);
    const std::uint64_t one_page = std::get<PdfDoc>(whole).pages[0].data.size();

    const std::string page = PDF_PAGE_TIME_TEXT, load = PDF_LOAD_TIME_TEXT, memory = PDF_MEMORY_TEXT;
    const auto rule = [](std::size_t page_index, bool starting, PdfStop verdict) {
        return [=](std::size_t index, bool start) { return index == page_index && start == starting ? verdict : PdfStop::None; };
    };
    const auto notice = [](int placeholders) {
        return "全4ページ中 " + std::to_string(placeholders) +
               "ページは時間またはメモリの上限のため描画していません（そのページに理由を表示しています）";
    };
    struct Case {
        const char* name;
        PdfLoadLimits limits;
        std::vector<std::string> placeholders;  // per page, empty when rendered
        std::string notice;
    };
    const Case CASES[] = {
        {"within every bound", untimed(), {"", "", "", ""}, ""},
        {"page 2 over its time", {PDF_MAX_KEPT_BYTES, PDF_MAX_PAGES, rule(1, false, PdfStop::Page)},
         {"", page, "", ""}, notice(1)},
        {"the load out of time before page 3", {PDF_MAX_KEPT_BYTES, PDF_MAX_PAGES, rule(2, true, PdfStop::Load)},
         {"", "", load, load}, notice(2)},
        {"the load out of time inside page 2", {PDF_MAX_KEPT_BYTES, PDF_MAX_PAGES, rule(1, false, PdfStop::Load)},
         {"", load, load, load}, notice(3)},
        {"memory for one and a half pages", untimed(one_page + one_page / 2),
         {"", memory, memory, memory}, notice(3)},
        {"no memory at all", untimed(0), {memory, memory, memory, memory}, notice(4)},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Document document = document_from(load_pdf_document(path, c.limits));
        const auto* pdf = std::get_if<PdfDoc>(&document);
        ASSERT_NE(pdf, nullptr) << error_of(document);
        ASSERT_EQ(pdf->pages.size(), 4u);
        ASSERT_EQ(pdf->page_sizes.size(), 4u);
        ASSERT_EQ(pdf->page_textures.size(), 4u);
        std::vector<std::string> placeholders;
        for (std::size_t i = 0; i < 4; ++i) {
            const PackedPage& shown = pdf->pages[i];
            placeholders.push_back(shown.placeholder);
            // A placeholder keeps the page's place and shape, and no pixels.
            EXPECT_EQ(pdf->page_sizes[i].width, 595.0f);
            EXPECT_EQ(pdf->page_sizes[i].height, 842.0f);
            EXPECT_EQ(shown.width, 1400u);
            EXPECT_EQ(shown.height, 1981u);
            EXPECT_EQ(shown.data.empty(), !shown.placeholder.empty());
        }
        EXPECT_EQ(placeholders, c.placeholders);
        EXPECT_EQ(pdf->load_notice, c.notice);
    }
}

TEST(PdfLoader, PagesBeyondThePageLimitAreCountedInTheNotice) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-many");
    pdf_fixture::write_file(folder / "five.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(5)));
    const Document document = document_from(load_pdf_document(folder / "five.pdf", untimed(PDF_MAX_KEPT_BYTES, 3)));
    const auto* pdf = std::get_if<PdfDoc>(&document);
    ASSERT_NE(pdf, nullptr) << error_of(document);
    EXPECT_EQ(pdf->pages.size(), 3u);
    EXPECT_EQ(pdf->load_notice, "ページ数が上限を超えるため、全5ページ中 1〜3ページを表示しています");
}

// Running out of memory while loading gives an Error document instead of ending the program.
TEST(PdfLoader, OutOfMemoryGivesAnErrorDocument) {
    SKIP_IF_NO_WINDOWS_PDF_ENGINE();
    TempFolder folder("pdf-oom");
    pdf_fixture::write_file(folder / "one.pdf", pdf_fixture::make_pdf(pdf_fixture::a4_pages(1)));
    PdfLoadLimits limits;
    limits.stop = [](std::size_t, bool) -> PdfStop { throw std::bad_alloc(); };
    EXPECT_EQ(error_of(document_from(load_pdf_document(folder / "one.pdf", limits))),
              "PDF 読み込み失敗: " + platform::out_of_memory_text());
}

TEST(PdfPageStore, PackingStopsAtItsBound) {
    PixelImage noise{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
    std::uint32_t state = 1;
    for (std::uint8_t& byte : noise.pixels) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    PagePacker packer;
    auto packed = packer.pack(noise);
    ASSERT_TRUE(packed.ok() && packed.value().has_value());
    const std::uint64_t size = packed.value()->data.size();
    auto exact = packer.pack(noise, size);
    ASSERT_TRUE(exact.ok() && exact.value().has_value());
    EXPECT_EQ(exact.value()->data, packed.value()->data);
    auto over = packer.pack(noise, size - 1);
    ASSERT_TRUE(over.ok());
    EXPECT_FALSE(over.value().has_value());
}

TEST(PdfPageStore, PackingIsLosslessAndRotationTurnsClockwise) {
    // 3 x 2 picture whose pixels all differ.
    PixelImage image{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), {i, std::uint8_t(i * 10), 7, 255});
    PagePacker packer;
    auto packed = packer.pack(image);
    ASSERT_TRUE(packed.ok());
    ASSERT_TRUE(packed.value().has_value());
    PackedPage& page = *packed.value();
    auto unpacked = unpack_page(page);
    ASSERT_TRUE(unpacked.ok());
    EXPECT_EQ(unpacked.value().pixels, image.pixels);
    page.data.resize(page.data.size() / 2);
    EXPECT_FALSE(unpack_page(page).ok());

    // Pixel indices, row by row:  0 1 2 / 3 4 5.
    struct Case {
        std::uint16_t degrees;
        std::uint32_t width, height;
        std::vector<std::uint8_t> order;
    };
    const Case CASES[] = {
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},
        {90, 2, 3, {3, 0, 4, 1, 5, 2}},
        {180, 3, 2, {5, 4, 3, 2, 1, 0}},
        {270, 2, 3, {2, 5, 1, 4, 0, 3}},
        {450, 2, 3, {3, 0, 4, 1, 5, 2}},
        {45, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.degrees);
        const PixelImage turned = quarter_turn(image, c.degrees);
        EXPECT_EQ(turned.width, c.width);
        EXPECT_EQ(turned.height, c.height);
        std::vector<std::uint8_t> order;
        for (std::size_t i = 0; i < turned.pixels.size(); i += 4) order.push_back(turned.pixels[i]);
        EXPECT_EQ(order, c.order);
    }
}

// Pictures in rendered Markdown: which files are read, how they are sized and kept, and what
// stands in for those that are not shown.

#include "viewer/markdown/markdown_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/texts.h"
#include "markdown_picture_fixture.h"
#include "platform/platform.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_picture_source.h"

namespace fs = std::filesystem;

namespace {

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(MarkdownPictureSource, LocalPathsAreFoundAndNothingRemoteIsEverAFile) {
    const fs::path folder = "/docs/notes";
    struct Case {
        const char* written;
        PictureSourceKind kind;
        const char* path;  // for files
    };
    const Case CASES[] = {
        {"pic.png", PictureSourceKind::File, "/docs/notes/pic.png"},
        {"./sub/pic.png", PictureSourceKind::File, "/docs/notes/./sub/pic.png"},
        {"../up.png", PictureSourceKind::File, "/docs/notes/../up.png"},
        {"/srv/abs.png", PictureSourceKind::File, "/srv/abs.png"},
        {"my%20pic.png", PictureSourceKind::File, "/docs/notes/my pic.png"},
        {"%E5%86%99%E7%9C%9F.png", PictureSourceKind::File, "/docs/notes/\xE5\x86\x99\xE7\x9C\x9F.png"},
        {"100%.png", PictureSourceKind::File, "/docs/notes/100%.png"},
        {"a%2x.png", PictureSourceKind::File, "/docs/notes/a%2x.png"},
        {"pic.png?v=2#top", PictureSourceKind::File, "/docs/notes/pic.png"},
        {"pic%23one.png", PictureSourceKind::File, "/docs/notes/pic#one.png"},
        {"file:///srv/url.png", PictureSourceKind::File, "/srv/url.png"},
        {"FILE://localhost/srv/url%20x.png", PictureSourceKind::File, "/srv/url x.png"},
        {"file:/srv/short.png", PictureSourceKind::File, "/srv/short.png"},
        {"file:rel.png", PictureSourceKind::File, "/docs/notes/rel.png"},
        {"file:///C:/pictures/a.png", PictureSourceKind::File, nullptr},  // a Windows drive: absolute there only
        {"file://C:/pictures/a.png", PictureSourceKind::File, nullptr},
        {"https://example.com/a.png", PictureSourceKind::Remote, nullptr},
        {"HTTP://example.com/a.png", PictureSourceKind::Remote, nullptr},
        {"ftp://example.com/a.png", PictureSourceKind::Remote, nullptr},
        {"data:image/png;base64,iVBORw0KGgo=", PictureSourceKind::Remote, nullptr},
        {"file://server/share/a.png", PictureSourceKind::Remote, nullptr},
        {"//example.com/a.png", PictureSourceKind::Remote, nullptr},
        {"\\\\server\\share\\a.png", PictureSourceKind::Remote, nullptr},
        {"%2F%2Fserver/share/a.png", PictureSourceKind::Remote, nullptr},
        {"", PictureSourceKind::Invalid, nullptr},
        {"?only-a-query", PictureSourceKind::Invalid, nullptr},
        {"nul%00.png", PictureSourceKind::Invalid, nullptr},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.written);
        const PictureSource source = resolve_picture_source(c.written, folder);
        EXPECT_EQ(source.kind, c.kind);
        EXPECT_EQ(is_remote_picture_source(c.written), c.kind == PictureSourceKind::Remote && std::string_view(c.written).find('%') == std::string_view::npos);
        if (c.path != nullptr) {
            EXPECT_EQ(source.path, platform::path_from_utf8(c.path));
        }
    }
}

// Each kind of reference, by what the document shows for it: the picture at its own size (or
// narrowed to the column), else a placeholder one line tall that holds the alternative text.
TEST(MarkdownPictures, EachKindOfReferenceShowsThePictureOrAPlaceholderWithItsText) {
    const TempFolder dir("md-pictures");
    write_test_png(dir.path(), "pic.png", 120, 80);
    write_test_png(dir.path(), "my pic.png", 60, 30);
    fs::create_directories(dir / "sub");
    write_test_png(dir.path() / "sub", "wide.png", 3000, 600);
    write_test_jpeg(dir, "photo.jpg", 200, 100);
    dir.write("notes.txt", "not a picture at all\n");
    dir.write("fake.png", "a text file named like a picture\n");
    fs::create_directories(dir / "folder.png");
    const std::string absolute = (dir / "pic.png").generic_string();
    // file:///tmp/... here, file:///C:/... on Windows.
    const std::string file_url = "file://" + std::string(absolute.front() == '/' ? "" : "/") + absolute;

    struct Case {
        const char* name;
        std::string reference;
        bool shown;
        MarkdownPictureSize natural;  // when shown
    };
    const Case CASES[] = {
        {"relative", "![relative](pic.png)", true, {120, 80}},
        {"absolute", "![absolute](" + absolute + ")", true, {120, 80}},
        {"file: URL", "![url](" + file_url + ")", true, {120, 80}},
        {"percent-encoded", "![encoded](my%20pic.png)", true, {60, 30}},
        {"in a subfolder, wider than the column", "![wide](sub/wide.png)", true, {3000, 600}},
        {"a JPEG with a query", "![photo](photo.jpg?size=large)", true, {200, 100}},
        {"remote", "![remote logo](https://example.com/logo.png)", false, {}},
        {"missing", "![not there](missing.png)", false, {}},
        {"a folder", "![a folder](folder.png)", false, {}},
        {"a text file", "![notes](notes.txt)", false, {}},
        {"not what its name says", "![fake](fake.png)", false, {}},
    };
    std::string source;
    for (const Case& c : CASES) source += c.reference + "\n\n";
    MarkdownScreen screen(source, dir.path());
    screen.settle();
    ASSERT_EQ(screen.model().images.size(), std::size(CASES));
    const float width = screen.layout().width;
    const float line_height = screen.layout().line_heights[0];
    for (std::size_t i = 0; i < std::size(CASES); ++i) {
        const Case& c = CASES[i];
        SCOPED_TRACE(c.name);
        const MarkdownPicture& picture = screen.picture(i);
        const MarkdownFragment* fragment = screen.image_fragment(i);
        ASSERT_NE(fragment, nullptr);
        ASSERT_TRUE(fragment->is_picture());
        if (c.shown) {
            ASSERT_EQ(picture.state, PictureState::Shown) << picture.reason;
            const MarkdownPictureSize size = screen.doc.pictures.sizes[static_cast<std::size_t>(screen.model().images[i].picture)];
            EXPECT_EQ(size.width, c.natural.width);
            EXPECT_EQ(size.height, c.natural.height);
            // Its own size, or narrowed to the column with its shape kept; never wider.
            const float drawn = std::min(static_cast<float>(c.natural.width), width);
            EXPECT_FLOAT_EQ(fragment->width, drawn);
            EXPECT_NEAR(fragment->height(line_height), drawn * c.natural.height / c.natural.width, 1.0f);
            // The texture is no larger than what is drawn.
            EXPECT_LE(picture.texture.width, static_cast<std::uint32_t>(std::ceil(drawn)));
            EXPECT_EQ(picture.texture_bytes, std::size_t{picture.texture.width} * picture.texture.height * 4);
        } else {
            EXPECT_EQ(picture.state, PictureState::Placeholder);
            EXPECT_FALSE(picture.reason.empty());
            EXPECT_FALSE(picture.texture.valid());
            EXPECT_FLOAT_EQ(fragment->height(line_height), line_height);
            // Wide enough for its sign and its alternative text, not only the sign.
            const std::string_view alternative = screen.model().run_text(screen.model().runs[fragment->run]);
            const ImFont* font = screen.ui.fonts.get(FontFace::Proportional, BODY_POINTS);
            const float text = font->CalcTextSizeA(screen.ui.fonts.pixel_size(BODY_POINTS), FLT_MAX, 0.0f, alternative.data(),
                                                    alternative.data() + alternative.size()).x;
            EXPECT_GE(fragment->width, line_height * 0.9f + text);
        }
    }
    EXPECT_EQ(screen.picture(6).reason, MARKDOWN_IMAGE_REMOTE);
    // What was uploaded is what is held: one texture per picture shown.
    EXPECT_EQ(screen.ui.textures.live, 6u);
}

// A huge picture is kept at the size it is drawn, not its own: drawn at the column's width, it
// costs the column's width in texture, and a picture too tall even for that is kept at
// MARKDOWN_PICTURE_MAX_PIXELS. Either is read once, not again and again for being smaller
// than it is drawn.
TEST(MarkdownPictures, AHugePictureIsShrunkToTheSizeItIsDrawnAt) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool capped;  // by the pixel limit, else by the column
    };
    const Case CASES[] = {{"wide", 6000, 1500, false}, {"too tall to keep whole", 860, 30000, true}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const TempFolder dir("md-huge");
        write_test_png(dir.path(), "huge.png", c.width, c.height);
        MarkdownScreen screen("# Big\n\n![huge](huge.png)\n", dir.path());
        screen.settle();
        const MarkdownPicture& picture = screen.picture(0);
        ASSERT_EQ(picture.state, PictureState::Shown) << picture.reason;
        const float column = screen.layout().width;
        const auto texture_pixels = std::uint64_t{picture.texture.width} * picture.texture.height;
        if (c.capped) {
            EXPECT_LE(texture_pixels, MARKDOWN_PICTURE_MAX_PIXELS);
            EXPECT_GT(texture_pixels, MARKDOWN_PICTURE_MAX_PIXELS * 9 / 10);
        } else {
            EXPECT_EQ(picture.texture.width, static_cast<std::uint32_t>(std::ceil(column)));
        }
        const double aspect = static_cast<double>(c.height) / c.width;
        EXPECT_NEAR(static_cast<double>(picture.texture.height) / picture.texture.width / aspect, 1.0, 0.01);
        EXPECT_FLOAT_EQ(screen.image_fragment(0)->width, std::min(column, static_cast<float>(c.width)));
        const TextureUpload& upload = screen.ui.textures.uploads.back();
        EXPECT_EQ(upload.name.rfind("markdown_picture", 0), 0u);
        EXPECT_EQ(screen.doc.pictures.texture_bytes, texture_pixels * 4);
        screen.time += 1.0;
        screen.settle();
        EXPECT_EQ(screen.doc.pictures.reads, 1u);
    }
}

// A window made wider draws a picture wider than its texture: once the width has held for a
// moment (not at every step of a drag), the picture is read again, sharp at its new size.
TEST(MarkdownPictures, APictureDrawnWiderIsReadAgainOnceTheSizeSettles) {
    const TempFolder dir("md-wider");
    write_test_png(dir.path(), "wide.png", 3000, 600);
    MarkdownScreen screen("![wide](wide.png)\n", dir.path());
    screen.window_width = 400.0f;
    screen.settle();
    const std::uint32_t narrow = screen.picture(0).texture.width;
    ASSERT_EQ(narrow, static_cast<std::uint32_t>(std::ceil(screen.layout().width)));
    const std::size_t reads = screen.doc.pictures.reads;

    screen.window_width = 900.0f;
    screen.settle(3);
    EXPECT_EQ(screen.doc.pictures.reads, reads) << "not while the size may still change";
    EXPECT_EQ(screen.picture(0).texture.width, narrow) << "the old texture is drawn stretched meanwhile";
    screen.time += 0.5;
    screen.settle(2);
    EXPECT_EQ(screen.doc.pictures.reads, reads + 1);
    EXPECT_EQ(screen.picture(0).texture.width, static_cast<std::uint32_t>(std::ceil(screen.layout().width)));
    EXPECT_EQ(screen.ui.textures.live, 1u) << "the old texture was given back";
}

// A page of 500 pictures reads those near the view, not all of them; the textures kept stay
// within the budget, the oldest given back first, and a picture given back keeps its place
// on the page and is read again when it comes back.
TEST(MarkdownPictures, PicturesAreReadWhenNearAndKeptWithinTheBudget) {
    const TempFolder dir("md-many");
    write_test_png(dir.path(), "p.png", 400, 300);
    std::string source;
    for (int i = 0; i < 500; ++i) source += "Picture " + std::to_string(i) + "\n\n![p" + std::to_string(i) + "](p.png?" + std::to_string(i) + ")\n\n";
    MarkdownScreen screen(source, dir.path());
    screen.doc.pictures.budget_bytes = 8 * std::size_t{400} * 300 * 4;  // eight pictures
    screen.settle();
    MarkdownPictures& pictures = screen.doc.pictures;
    ASSERT_EQ(pictures.pictures.size(), 500u);
    // 700 pixels of view and one view's height above and below it: a handful of pictures.
    EXPECT_GE(pictures.reads, 2u);
    EXPECT_LE(pictures.reads, 8u);
    EXPECT_EQ(screen.picture(0).state, PictureState::Shown);
    EXPECT_EQ(screen.picture(499).state, PictureState::Waiting);

    for (int i = 0; i < 60; ++i) {
        screen.frame({Key::PageDown});
        EXPECT_LE(pictures.texture_bytes, pictures.budget_bytes);
        EXPECT_EQ(screen.ui.textures.live, pictures.resident.size());
    }
    EXPECT_LT(pictures.reads, 500u / 2);
    EXPECT_EQ(screen.picture(0).state, PictureState::Evicted);
    EXPECT_FALSE(screen.picture(0).texture.valid());
    const float first_picture_y = screen.image_fragment(0)->y + screen.layout().blocks[1].y;

    const std::size_t reads = pictures.reads;
    screen.frame({Key::Home});
    screen.settle(2);
    EXPECT_EQ(screen.picture(0).state, PictureState::Shown);
    EXPECT_GT(pictures.reads, reads);
    EXPECT_FLOAT_EQ(screen.image_fragment(0)->y + screen.layout().blocks[1].y, first_picture_y) << "its place did not change";
    EXPECT_LE(pictures.texture_bytes, pictures.budget_bytes);
}

// Pictures read above what is on screen make the page longer, and the block at the top of the
// view stays where it was on screen.
TEST(MarkdownPictures, APictureReadAboveTheViewDoesNotMoveWhatIsOnScreen) {
    const TempFolder dir("md-anchor");
    write_test_png(dir.path(), "tall.png", 300, 900);
    std::string source;
    for (int i = 0; i < 6; ++i) source += "![tall " + std::to_string(i) + "](tall.png?" + std::to_string(i) + ")\n\n" + repeated("Filler text.\n\n", 15);
    source += "# The anchor\n\n" + repeated("More text.\n\n", 200);
    MarkdownScreen screen(source, dir.path());
    screen.settle();
    const std::size_t anchor = [&] {
        for (std::size_t b = 0; b < screen.model().blocks.size(); ++b)
            if (screen.model().blocks[b].kind == MarkdownBlockKind::Heading) return b;
        return std::size_t{0};
    }();
    ASSERT_GT(anchor, 0u);
    // Straight to the heading: the pictures above it wait, laid out at the estimate.
    screen.doc.render_cache.scroll.position = screen.layout().blocks[anchor].y - 40.0;
    ASSERT_EQ(screen.picture(5).state, PictureState::Waiting);
    const double on_screen = screen.layout().blocks[anchor].y - screen.doc.render_cache.scroll.position;
    const float total = screen.layout().total_height;
    screen.settle(2);
    EXPECT_EQ(screen.picture(5).state, PictureState::Shown) << "the one just above the view is read";
    EXPECT_GT(screen.layout().total_height, total);
    EXPECT_NEAR(screen.layout().blocks[anchor].y - screen.doc.render_cache.scroll.position, on_screen, 0.5);
}

}  // namespace

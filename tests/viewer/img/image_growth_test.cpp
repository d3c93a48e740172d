// Big pictures shown before they are decoded whole: a JPEG's reduced preview first, then its
// full decode; a PNG's rows in bands; files cut short or changed while the worker reads them;
// and the view over a picture still growing. The worker is held by a gate at its pauses, so
// what the GUI thread has taken in is known. Fixtures are made by ImageMagick.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "codec/image_decoders.h"
#include "codec/premultiply.h"
#include "document/document_kinds.h"
#include "document/load_document.h"
#include "growth_gate.h"
#include "headless/headless.h"
#include "shell_command.h"
#include "temp_folder.h"
#include "toolkit/imgui_texture.h"
#include "viewer/img/big_picture.h"
#include "viewer/img/image_loader.h"
#include "viewer/img/image_view.h"
#include "viewer/view_area.h"

namespace fs = std::filesystem;

namespace {

class ImageGrowthTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_.emplace("img-growth");
        magick("-size 256x192 plasma:fractal -seed 3 -quality 92 photo.jpg");
        magick("photo.jpg -interlace JPEG progressive.jpg");
        // Chroma at half size both ways: the rows on either side of where the full decode's two
        // decoders meet are smoothed from both.
        magick("-size 256x192 plasma:fractal -seed 8 -sampling-factor 2x2 -quality 80 subsampled.jpg");
        magick("-size 256x192 plasma:fractal -seed 3 -colorspace CMYK cmyk.jpg");
        magick("-size 128x96 plasma:fractal -seed 9 other.jpg");
        magick("-size 80x100 plasma:fractal -seed 4 \\( -size 80x100 gradient: \\) -alpha off -compose CopyOpacity "
               "-composite -define png:color-type=6 alpha.png");
        magick("-size 320x240 plasma:fractal -seed 6 photo.png");
        magick("alpha.png -interlace PNG interlaced.png");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static void magick(const std::string& arguments) {
        const std::string command = "cd " + shell_command::quoted(folder_->path()) + " && convert " + arguments + " 2>&1";
        ASSERT_EQ(shell_command::run(command), 0) << command;
    }
    static fs::path path(const std::string& name) { return folder_->path() / name; }

    // A copy of fixture `name` that a test may cut or change.
    fs::path copy(const std::string& name) {
        const fs::path target = own_.path() / name;
        fs::remove(target);  // the Windows runtime's overwrite_existing still refuses an existing file
        fs::copy_file(path(name), target);
        return target;
    }

    // Grows from a held worker: small views make small fixtures grow.
    ImageLoadOptions held(std::uint32_t view_width = 32, std::uint32_t view_height = 24, std::uint32_t band_rows = 0) {
        ImageLoadOptions options;
        options.view_width = view_width;
        options.view_height = view_height;
        options.grow_above_pixels = 0;
        options.band_rows = band_rows;
        options.pause = gate_.pause();
        return options;
    }

    // The upload of the texture named `name`.
    TextureId texture_named(const std::string& name) const {
        for (const TextureUpload& upload : store_.uploads)
            if (upload.name == name) return upload.id;
        return TextureId::None;
    }

    GrowthGate gate_;  // outlives every document a test makes
    RecordingTextureStore store_;
    TempFolder own_{"img-growth-own"};
    static inline std::optional<TempFolder> folder_;
};

// What loading the picture whole shows, as it did before pictures grew.
void expect_whole_decode(const ImageDoc& document, const fs::path& source) {
    auto decoded = decode_image_file(source);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const PixelImage whole = premultiply(std::move(decoded.value()));
    EXPECT_FALSE(document.growth);
    EXPECT_FALSE(document.preview.valid());
    EXPECT_EQ(document.image.width, whole.width);
    EXPECT_EQ(document.image.height, whole.height);
    EXPECT_EQ(document.image.has_alpha, whole.has_alpha);
    EXPECT_EQ(document.image.premultiplied, whole.premultiplied);
    EXPECT_TRUE(document.image.pixels == whole.pixels);
    EXPECT_EQ(document.texture.width, whole.width);
    EXPECT_EQ(document.texture.height, whole.height);
}

}  // namespace

TEST(JpegPreviewScale, TheSmallestReductionThatStillFillsTheView) {
    struct Case {
        std::uint32_t width, height, view_width, view_height;
        unsigned scale;
    };
    const Case CASES[] = {
        {12000, 8400, 900, 700, 8},  // fitted at 0.075: an eighth is 0.6 points a pixel
        {4000, 3000, 900, 700, 4},   {2400, 1800, 900, 700, 2},  {1600, 1200, 900, 700, 1},
        {900, 700, 900, 700, 1},     {100000, 10, 900, 700, 8},  {256, 192, 32, 24, 8},
        {256, 192, 64, 48, 4},       {0, 10, 900, 700, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.view_width << "x" << c.view_height);
        EXPECT_EQ(jpeg_preview_scale(c.width, c.height, c.view_width, c.view_height), c.scale);
    }
}

// The document comes back with a reduced preview while the full decode is held: its pixels the
// preview's, its display size, texture and status line the whole picture's. Let go, the full
// picture takes the preview's place, its rows uploaded once each into the same texture.
TEST_F(ImageGrowthTest, AJpegsPreviewComesFirstAndItsFullDecodeReplacesIt) {
    constexpr std::uint64_t ANY = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::uint32_t view_width, view_height;
        std::uint32_t preview_width, preview_height;
        std::uint64_t beside_bytes = ANY;  // progressive: the full decode waits past this
    };
    const Case CASES[] = {
        {"photo.jpg", 32, 24, 32, 24},
        {"photo.jpg", 64, 48, 64, 48},
        {"progressive.jpg", 64, 48, 32, 24},  // from its first scans: always an eighth
        {"progressive.jpg", 32, 24, 32, 24, 0},
        {"subsampled.jpg", 32, 24, 32, 24},
        {"cmyk.jpg", 32, 24, 32, 24},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.view_width << "x" << c.view_height);
        store_ = RecordingTextureStore{};
        WorkSignal load;
        ImageLoadOptions options = held(c.view_width, c.view_height);
        options.preview_beside_coefficient_bytes = c.beside_bytes;
        auto read = read_image_document(path(c.name), WorkPass(load), options);
        ASSERT_TRUE(read.ok()) << read.error();
        ImageDoc& document = read.value();
        ASSERT_TRUE(document.growth);
        // The preview is the first half of the progress shown, the full decode the second.
        EXPECT_GT(load.done(), 0u);
        EXPECT_LE(load.done(), WORK_UNITS / 2);
        ASSERT_TRUE(image_growth_progress(document).has_value());
        EXPECT_EQ(progress_text(*image_growth_progress(document)), "読み込み中… 50%");
        EXPECT_EQ(document.image.width, c.preview_width);
        EXPECT_EQ(document.image.height, c.preview_height);
        EXPECT_EQ(document.display_width, 256.0f);
        EXPECT_EQ(document.display_height, 192.0f);
        attach_image_document(document, store_);
        ASSERT_EQ(store_.uploads.size(), 2u);
        EXPECT_EQ(store_.uploads[0].name, "img");
        EXPECT_EQ(store_.uploads[0].width, 256u);
        EXPECT_EQ(store_.uploads[1].name, "img_preview");
        EXPECT_EQ(store_.uploads[1].width, c.preview_width);
        EXPECT_EQ(image_status_text(document).rfind("256×192  ", 0), 0u) << image_status_text(document);
        gate_.wait_for_pause_at(0);
        EXPECT_TRUE(grow_image_document(document, store_, 0.0).value());
        EXPECT_EQ(document.rows_shown, 0u);

        gate_.open();
        const Result<bool> grown = grow_image_document(document, store_, HUGE_VAL);
        ASSERT_TRUE(grown.ok()) << grown.error();
        EXPECT_FALSE(grown.value());
        expect_whole_decode(document, path(c.name));
        EXPECT_EQ(store_.uploads.size(), 2u);
        EXPECT_EQ(store_.releases, std::vector<TextureId>{store_.uploads[1].id});
        std::uint32_t next_row = 0;
        for (const TextureUpdate& update : store_.updates) {
            EXPECT_EQ(update.id, store_.uploads[0].id);
            EXPECT_EQ(update.y, next_row);
            EXPECT_EQ(update.width, 256u);
            next_row += update.height;
        }
        EXPECT_EQ(next_row, 192u);
        gate_.reset();
    }
}

// The window's own view gets a half-size preview of a 4.3-megapixel photo, and a load of the
// whole file through the kinds table waits for the full picture.
TEST_F(ImageGrowthTest, TheWindowsViewGetsAHalfSizePreviewOfABigPhoto) {
    const fs::path photo = own_.path() / "big.jpg";
    big_picture::write_jpeg(photo, 2400, 1800);
    Document first = read_document(photo);
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(first));
    const ImageDoc& preview = std::get<ImageDoc>(first);
    EXPECT_TRUE(preview.growth);
    EXPECT_EQ(preview.image.width, 1200u);
    EXPECT_EQ(preview.image.height, 900u);
    EXPECT_EQ(preview.display_width, 2400.0f);
    ASSERT_TRUE(kind_of(first).growth.progress(first).has_value());

    const Document whole = load_document(photo, store_);
    ASSERT_TRUE(std::holds_alternative<ImageDoc>(whole));
    expect_whole_decode(std::get<ImageDoc>(whole), photo);
}

// A PNG comes back with no pixels, only its size; its rows arrive in the bands the worker
// hands over, each uploaded into the tiles it lies on alone. The end is the whole decode,
// premultiplied.
TEST_F(ImageGrowthTest, APngsRowsArriveInBandsIntoTheTilesTheyLieOn) {
    store_.max_size = 64;  // 80 x 100 in four tiles: rows 0-63 and 62-99, columns 0-63 and 62-79
    auto read = read_image_document(path("alpha.png"), WorkPass{}, held(32, 24, 16));
    ASSERT_TRUE(read.ok()) << read.error();
    ImageDoc& document = read.value();
    ASSERT_TRUE(document.growth);
    EXPECT_TRUE(document.image.pixels.empty());
    EXPECT_TRUE(document.image.has_alpha);
    EXPECT_EQ(document.display_height, 100.0f);
    attach_image_document(document, store_);
    ASSERT_EQ(store_.uploads.size(), 4u);  // no preview
    EXPECT_FALSE(document.preview.valid());
    EXPECT_FALSE(image_growth_progress(document).has_value());  // the rows show it

    struct Update {
        const char* tile;
        std::uint32_t y, height;
    };
    struct Step {
        std::uint32_t rows;
        std::vector<Update> updates;
    };
    const Step STEPS[] = {
        {16, {{"img_0_0", 0, 16}, {"img_0_1", 0, 16}}},
        {64, {{"img_0_0", 16, 48}, {"img_0_1", 16, 48}, {"img_1_0", 0, 2}, {"img_1_1", 0, 2}}},
        {96, {{"img_1_0", 2, 32}, {"img_1_1", 2, 32}}},
    };
    for (const Step& step : STEPS) {
        SCOPED_TRACE(step.rows);
        gate_.open_below(step.rows);
        gate_.wait_for_pause_at(step.rows);
        store_.updates.clear();
        EXPECT_TRUE(grow_image_document(document, store_, 0.0).value());
        EXPECT_EQ(document.rows_shown, step.rows);
        ASSERT_EQ(store_.updates.size(), step.updates.size());
        for (std::size_t i = 0; i < step.updates.size(); ++i) {
            EXPECT_EQ(store_.updates[i].id, texture_named(step.updates[i].tile)) << i;
            EXPECT_EQ(store_.updates[i].y, step.updates[i].y) << i;
            EXPECT_EQ(store_.updates[i].height, step.updates[i].height) << i;
        }
    }
    gate_.open();
    EXPECT_FALSE(grow_image_document(document, store_, HUGE_VAL).value());
    EXPECT_EQ(document.rows_shown, 100u);
    expect_whole_decode(document, path("alpha.png"));
    EXPECT_EQ(gate_.pauses(), (std::vector<std::uint32_t>{0, 16, 32, 48, 64, 80, 96, 100}));
}

// What is decoded whole before it is shown, exactly as before: an interlaced PNG (its passes
// each cover the whole picture) and pictures no larger than the threshold.
TEST_F(ImageGrowthTest, InterlacedAndSmallPicturesAreDecodedWholeFirst) {
    struct Case {
        const char* name;
        std::uint64_t grow_above_pixels;
    };
    const Case CASES[] = {{"interlaced.png", 0}, {"alpha.png", 8000}, {"photo.jpg", 256 * 192}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        ImageLoadOptions options = held();
        options.grow_above_pixels = c.grow_above_pixels;
        auto read = read_image_document(path(c.name), WorkPass{}, options);
        ASSERT_TRUE(read.ok()) << read.error();
        attach_image_document(read.value(), store_);
        expect_whole_decode(read.value(), path(c.name));
    }
    EXPECT_TRUE(gate_.pauses().empty());
}

// The worker reads the file after the document is shown. Cut short or rewritten in place
// meanwhile, the picture ends as the Error document with the reason; a file put in its place
// under the same name is not seen: the worker reads the file it opened with the load.
TEST_F(ImageGrowthTest, AFileCutOrChangedDuringTheDecodeEndsInAClearState) {
    enum class Change { Cut, Rewrite, Replace };
    struct Case {
        const char* name;
        std::uint32_t at_rows;  // where the worker is held while the file changes
        Change change;
        const char* message;  // empty: the picture of the file as it was opened
    };
    const Case CASES[] = {
        {"photo.jpg", 0, Change::Cut, "JPEG decoding failed: the file ends before the image data does"},
        {"photo.jpg", 0, Change::Rewrite, "Image decoding failed: the file changed while it was being read"},
        {"photo.png", 16, Change::Cut, "PNG decoding failed: the file ends before the image data does"},
        {"photo.jpg", 0, Change::Replace, ""},
        {"photo.png", 16, Change::Replace, ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.name << " change " << static_cast<int>(c.change));
#ifdef _WIN32
        if (c.change == Change::Replace) continue;  // Windows refuses to rename a file over an open one
#endif
        const fs::path file = copy(c.name);
        gate_.reset();
        gate_.open_below(c.at_rows);
        Document document = document_from(read_image_document(file, WorkPass{}, held(32, 24, 16)));
        ASSERT_TRUE(std::holds_alternative<ImageDoc>(document));
        ASSERT_TRUE(std::get<ImageDoc>(document).growth);
        attach_document(document, store_);
        gate_.wait_for_pause_at(c.at_rows);
        const std::uintmax_t size = fs::file_size(file);
        if (c.change == Change::Cut) fs::resize_file(file, size / 2);
        if (c.change == Change::Rewrite) {  // in place: the same file, other bytes
            std::ifstream from(path("other.jpg"), std::ios::binary);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << from.rdbuf();
        }
        if (c.change == Change::Replace) {
            fs::remove(own_.path() / "next");
            fs::copy_file(path("other.jpg"), own_.path() / "next");
            fs::rename(own_.path() / "next", file);
        }
        gate_.open();
        while (grow_document(document, store_, HUGE_VAL)) {
        }
        if (*c.message == '\0') {
            ASSERT_TRUE(std::holds_alternative<ImageDoc>(document));
            expect_whole_decode(std::get<ImageDoc>(document), path(c.name));
        } else {
            ASSERT_TRUE(std::holds_alternative<ErrorDoc>(document));
            EXPECT_EQ(std::get<ErrorDoc>(document).message, c.message);
        }
        document = ErrorDoc{};
    }
}

// A document dropped or stopped while its worker is held lets the worker go at once.
TEST_F(ImageGrowthTest, StoppingOrDroppingAGrowingPictureEndsItsWorker) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "stopped");
        auto document = std::make_unique<Document>(document_from(read_image_document(path("photo.jpg"), WorkPass{}, held())));
        ASSERT_TRUE(std::holds_alternative<ImageDoc>(*document));
        attach_document(*document, store_);
        gate_.wait_for_pause_at(0);
        if (drop) {
            document.reset();  // waits for the worker, which the cancel has let go
            continue;
        }
        kind_of(*document).growth.stop(*document);
        // The document stays as far as it came: its preview.
        EXPECT_EQ(std::get<ImageDoc>(*document).image.width, 32u);
        EXPECT_TRUE(std::get<ImageDoc>(*document).preview.valid());
    }
    EXPECT_EQ(gate_.pauses(), (std::vector<std::uint32_t>{0, 0}));
}

namespace {

constexpr float AREA_WIDTH = 900.0f;
constexpr float AREA_HEIGHT = 650.0f;

// The textures the last frame drew, each with the bottom of its clip rectangle.
struct Drawn {
    TextureId texture;
    float clip_bottom;
};

std::vector<Drawn> drawn_pictures() {
    std::vector<Drawn> drawn;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list)
        for (const ImDrawCmd& command : data->CmdLists[list]->CmdBuffer)
            if (command.UserCallback == nullptr && command.ElemCount > 0 &&
                command.TextureId != ImGui::GetIO().Fonts->TexID)
                drawn.push_back(Drawn{static_cast<TextureId>(reinterpret_cast<std::uintptr_t>(command.TextureId)),
                                      command.ClipRect.w});
    return drawn;
}

}  // namespace

// The view draws the preview stretched over the whole picture and, over it, the rows shown so
// far, cut half a row short; a turn during the decode uses the whole picture's sides, and the
// full picture arrives with zoom, pan and rotation as the user left them.
TEST_F(ImageGrowthTest, TheViewDrawsThePreviewBeneathTheRowsAndKeepsItsStateAcrossTheSwap) {
    HeadlessUi ui(AREA_WIDTH, AREA_HEIGHT);
    auto read = read_image_document(path("photo.jpg"), WorkPass{}, held(32, 24, 64));
    ASSERT_TRUE(read.ok());
    ImageDoc& document = read.value();
    attach_image_document(document, ui.textures);
    const TextureId full = ui.textures.uploads[0].id, preview = ui.textures.uploads[1].id;
    double time = 0.0;
    const auto frame = [&](std::vector<KeyPress> keys = {}) {
        Frame f = ui.make_frame(time += 0.1);
        f.input.key_presses = std::move(keys);
        ui.run_frame(f, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(AREA_WIDTH, AREA_HEIGHT));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            show_image_view(f, document, remaining_view_area());
            ImGui::End();
            ImGui::PopStyleVar();
        });
        return drawn_pictures();
    };

    std::vector<Drawn> drawn = frame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, preview);
    const float zoom = document.zoom;
    EXPECT_FLOAT_EQ(zoom, fit_zoom(AREA_WIDTH, AREA_HEIGHT, 256.0f, 192.0f));

    gate_.open_below(64);
    gate_.wait_for_pause_at(64);
    ASSERT_TRUE(grow_image_document(document, ui.textures, 0.0).value());
    drawn = frame();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].texture, preview);
    EXPECT_EQ(drawn[1].texture, full);
    // The fitted picture's top is the area's: its clip ends half a row above the 64th row's end.
    EXPECT_NEAR(drawn[1].clip_bottom, zoom * 63.5f, 0.01f);

    drawn = frame({KeyPress{Key::R}});
    EXPECT_EQ(document.rotation, 90);
    EXPECT_EQ(document.display_width, 192.0f);
    EXPECT_EQ(document.display_height, 256.0f);
    document.zoom = 1.5f;
    document.pan = Vec2{12.0f, -7.0f};
    const std::string status = image_status_text(document);

    gate_.open();
    EXPECT_FALSE(grow_image_document(document, ui.textures, HUGE_VAL).value());
    drawn = frame();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, full);
    EXPECT_EQ(document.zoom, 1.5f);
    EXPECT_EQ(document.pan.x, 12.0f);
    EXPECT_EQ(document.pan.y, -7.0f);
    EXPECT_EQ(document.rotation, 90);
    EXPECT_EQ(image_status_text(document), status);
}

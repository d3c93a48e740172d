#pragma once
// Pictures for the Markdown picture tests, written by our own encoders, and a Markdown document
// shown frame by frame in a headless window of 900 x 700 pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/jpeg_encoder.h"
#include "codec/png_encoder.h"
#include "headless/headless.h"
#include "platform/new_file.h"
#include "temp_folder.h"
#include "toolkit/frame.h"
#include "viewer/markdown/markdown_doc.h"
#include "viewer/markdown/markdown_view.h"
#include "viewer/view_area.h"

// A `width` x `height` PNG named `name` in `folder`: a left half red, a right half blue.
inline void write_test_png(const std::filesystem::path& folder, const std::string& name, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 0);
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) rgb[i * 3 + (i % width < width / 2 ? 0 : 2)] = 255;
    auto out = platform::open_output_folder(folder, platform::FolderLink::Follow, false);
    ASSERT_TRUE(out.ok()) << out.error();
    auto file = platform::create_new_file(out.value());
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(write_png_file(file.value(), rgb.data(), width, height, false).ok());
    ASSERT_TRUE(file.value().replace(platform::path_from_utf8(name)).ok());
}

// A `width` x `height` grey JPEG named `name` in `folder`.
inline void write_test_jpeg(const TempFolder& folder, const std::string& name, std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 128);
    const auto jpeg = encode_jpeg_rgb(rgb.data(), width, height, 90);
    ASSERT_TRUE(jpeg.ok());
    folder.write(name, std::string_view(reinterpret_cast<const char*>(jpeg.value().data()), jpeg.value().size()));
}

// A Markdown document from `folder` in the headless window.
struct MarkdownScreen {
    HeadlessUi ui;
    MarkdownDoc doc;
    double time = 0.0;
    float window_width = 900.0f;

    MarkdownScreen(std::string source, const std::filesystem::path& folder) {
        doc.source = std::move(source);
        doc.folder = folder;
    }

    void frame(std::vector<Key> keys = {}, float zoom = 1.0f) {
        Frame f = ui.make_frame(time);
        time += 1.0 / 60.0;
        for (Key key : keys) f.input.key_presses.push_back(KeyPress{key});
        f.input.zoom_factor = zoom;
        ui.run_frame(f, [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(window_width, 700.0f));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration);
            show_markdown_view(f, doc, remaining_view_area());
            ImGui::End();
        });
    }

    // Enough frames for the fonts to settle and the pictures near the view to be read.
    void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) frame();
    }

    const MarkdownModel& model() const { return doc.render_cache.model; }
    const MarkdownLayout& layout() const { return doc.render_cache.layout; }

    // The fragment of image `image` (in document order) in the current layout.
    const MarkdownFragment* image_fragment(std::size_t image) const {
        const std::uint32_t run = model().images.at(image).run;
        for (const MarkdownFragment& fragment : layout().fragments)
            if (fragment.run == run) return &fragment;
        return nullptr;
    }

    // The picture state of image `image`.
    const MarkdownPicture& picture(std::size_t image) const {
        return doc.pictures.pictures.at(static_cast<std::size_t>(model().images.at(image).picture));
    }
};

#pragma once
// Runs the real frame update without a window: an ImGui context with no renderer, real
// fonts, and a texture store that records what was uploaded. Used by the tests and by
// brisklet-bench to drive whole frames from the command line.

#include <imgui.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/app.h"
#include "toolkit/font_library.h"
#include "toolkit/texture_store.h"

struct TextureUpload {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureId id = TextureId::None;
};

// A part of a texture given new pixels.
struct TextureUpdate {
    TextureId id = TextureId::None;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class RecordingTextureStore final : public TextureStore {
public:
    TextureId upload(std::string_view name, const TexturePixels& pixels) override;
    void update(TextureId id, std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) override;
    void release(TextureId id) override;
    int max_texture_size() const override { return max_size; }
    void begin_nearest(ImDrawList& painter, TextureId texture) override;
    void end_nearest(ImDrawList& painter, TextureId texture) override;

    std::vector<TextureUpload> uploads;
    std::vector<TextureUpdate> updates;
    std::vector<TextureId> releases;
    std::vector<TextureId> nearest_draws;  // per begin_nearest, its texture
    int nearest_open = 0;                  // begin_nearest calls not yet ended
    std::size_t live = 0;
    int max_size = 16384;

private:
    std::uintptr_t next_id_ = 1;
};

class HeadlessUi {
public:
    explicit HeadlessUi(float width = 900.0f, float height = 700.0f);
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // A frame whose input time is `time`; its clock is `clock` when set (tests move it on to
    // stand for work that takes time inside the frame), else the frame's time.
    Frame make_frame(double time = 0.0);
    // One whole frame of `update`, including the font rebuild the shell would do before it.
    void run(App& app, Frame& frame);
    // Any frame body, for views tested on their own.
    template <class Body>
    void run_frame(Frame& frame, Body&& body) {
        begin(frame);
        body();
        end();
    }
    // Vertices drawn on the foreground layer in the last frame (where the notice goes).
    int foreground_vertex_count() const { return foreground_vertices_; }

    RecordingTextureStore textures;
    FontLibrary fonts;
    std::function<double()> clock;
    // Each frame's share of time for a load or a tool (Frame::work_seconds). Unlimited unless a
    // test says otherwise: a job then runs to its end in the frame that starts it.
    double work_seconds = std::numeric_limits<double>::infinity();

private:
    void begin(Frame& frame);
    void end();

    ImGuiContext* context_;
    int foreground_vertices_ = 0;
};

/*
 * Drives whole ImGui frames with no window or renderer, and keeps a log of texture calls in place
 * of a GPU. The constructor sets up by hand what a platform backend would supply, then builds the
 * fonts. Each frame goes through begin, a body and end, in that order.
 */
#include "headless/headless.h"

#include "app/fonts.h"

TextureId RecordingTextureStore::upload(std::string_view name, const TexturePixels& pixels) {
    const auto id = static_cast<TextureId>(next_id_++);
    // Only the name and size are kept, not the pixels; the entry stays after release, while live
    // drops.
    uploads.push_back(TextureUpload{std::string(name), pixels.width, pixels.height, id});
    ++live;
    return id;
}

void RecordingTextureStore::update(TextureId id, std::uint32_t x, std::uint32_t y, const TexturePixels& pixels) {
    updates.push_back(TextureUpdate{id, x, y, pixels.width, pixels.height});
}

void RecordingTextureStore::release(TextureId id) {
    releases.push_back(id);
    --live;
}

void RecordingTextureStore::begin_nearest(ImDrawList&, TextureId texture) {
    nearest_draws.push_back(texture);
    ++nearest_open;
}

void RecordingTextureStore::end_nearest(ImDrawList&, TextureId) { --nearest_open; }

HeadlessUi::HeadlessUi(float width, float height) : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from reading or writing its settings and log files, so no run affects
    // the next.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    // As the shell's OpenGL 3 renderer declares: a draw list past 65,535 vertices is split at
    // a vertex offset instead of overflowing the 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    install_fonts(fonts);
    fonts.rebuild(io);
}

HeadlessUi::~HeadlessUi() { ImGui::DestroyContext(context_); }

Frame HeadlessUi::make_frame(double time) {
    Frame frame{FrameInput{}, WindowCommands{}, textures, fonts, 1.0f};
    frame.input.time = time;
    frame.clock = clock;
    frame.work_seconds = work_seconds;
    return frame;
}

void HeadlessUi::begin(Frame&) {
    ImGuiIO& io = ImGui::GetIO();
    // Must come before NewFrame, which locks the font atlas until the frame ends.
    if (fonts.needs_rebuild()) fonts.rebuild(io);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The pixels go unused: asking for them makes ImGui build the atlas, which NewFrame needs and
    // a renderer would otherwise have requested.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    ImGui::NewFrame();
}

void HeadlessUi::end() {
    ImGui::Render();
    // Copied now, since the next frame starts the list afresh.
    foreground_vertices_ = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
}

void HeadlessUi::run(App& app, Frame& frame) {
    begin(frame);
    update(app, frame);
    end();
}

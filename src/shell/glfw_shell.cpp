#include "shell/glfw_shell.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/fonts.h"
#include "app/window_icon.h"
#include "platform/platform.h"
#include "shell/gl_texture_store.h"
#include "shell/monitor_choice.h"
#include "toolkit/font_library.h"

namespace {

constexpr int INITIAL_WIDTH = 900;  // logical pixels; GLFW scales them to the monitor
constexpr int INITIAL_HEIGHT = 700;

// One notch of the mouse wheel with Ctrl held zooms by this factor (GLFW reports one notch
// as an offset of 1.0; touchpads report fractions, which zoom proportionally).
constexpr float ZOOM_PER_WHEEL_NOTCH = 1.1f;

std::string last_glfw_error = "unknown error";

void remember_glfw_error(int, const char* description) { last_glfw_error = description ? description : "unknown error"; }

struct GlfwSession {
    bool ok = glfwInit() == GLFW_TRUE;
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

struct WindowDeleter {
    void operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<GLFWwindow, WindowDeleter>;

// What the callbacks gather between two frames.
struct PendingInput {
    FrameInput input;
    bool woken = true;  // something happened that needs a frame
};

PendingInput& pending(GLFWwindow* window) { return *static_cast<PendingInput*>(glfwGetWindowUserPointer(window)); }

// GLFW key codes name physical positions on a US keyboard; a printable key's code is its
// upper-case ASCII character ('Q' is GLFW_KEY_Q).
struct KeyBinding {
    int glfw_key;
    Key key;
};
constexpr KeyBinding KEY_BINDINGS[] = {
    {GLFW_KEY_Q, Key::Q},
    {GLFW_KEY_I, Key::I},
    {GLFW_KEY_E, Key::E},
    {GLFW_KEY_S, Key::S},
    {GLFW_KEY_F, Key::F},
    {GLFW_KEY_M, Key::M},
    {GLFW_KEY_R, Key::R},
    {GLFW_KEY_ESCAPE, Key::Escape},
    {GLFW_KEY_F11, Key::F11},
    {GLFW_KEY_LEFT, Key::Left},
    {GLFW_KEY_RIGHT, Key::Right},
    {GLFW_KEY_UP, Key::Up},
    {GLFW_KEY_DOWN, Key::Down},
    {GLFW_KEY_PAGE_UP, Key::PageUp},
    {GLFW_KEY_PAGE_DOWN, Key::PageDown},
    {GLFW_KEY_HOME, Key::Home},
    {GLFW_KEY_END, Key::End},
    {GLFW_KEY_F3, Key::F3},
    {GLFW_KEY_ENTER, Key::Enter},
    {GLFW_KEY_KP_ENTER, Key::Enter},
    {GLFW_KEY_C, Key::C},
    {GLFW_KEY_A, Key::A},
    {GLFW_KEY_SPACE, Key::Space},
    {GLFW_KEY_BACKSPACE, Key::Backspace},
    {GLFW_KEY_F5, Key::F5},
};

std::optional<Key> key_from_glfw(int key, int scancode) {
    // Letters follow the keyboard layout, so Q closes on an AZERTY keyboard too: a key that
    // types one character is looked up by that character, never by its position.
    if (const char* name = glfwGetKeyName(key, scancode); name != nullptr && name[0] != 0 && name[1] == 0)
        key = std::toupper(static_cast<unsigned char>(name[0]));
    for (const KeyBinding& binding : KEY_BINDINGS)
        if (binding.glfw_key == key) return binding.key;
    return std::nullopt;
}

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
    PendingInput& state = pending(window);
    state.woken = true;
    if (action == GLFW_RELEASE) return;
    if (const auto mapped = key_from_glfw(key, scancode))
        state.input.key_presses.push_back(KeyPress{*mapped, (mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0});
}

void on_scroll(GLFWwindow* window, double x_offset, double y_offset) {
    PendingInput& state = pending(window);
    state.woken = true;
    // Ctrl+wheel is a zoom gesture and is not delivered as scrolling.
    if (ImGui::GetIO().KeyCtrl) {
        state.input.zoom_factor *= std::pow(ZOOM_PER_WHEEL_NOTCH, static_cast<float>(y_offset));
        return;
    }
    ImGui_ImplGlfw_ScrollCallback(window, x_offset, y_offset);
}

void on_drop(GLFWwindow* window, int count, const char** paths) {
    PendingInput& state = pending(window);
    state.woken = true;
    for (int i = 0; i < count; ++i) {
        DroppedFile file;
        if (paths[i] != nullptr && paths[i][0] != 0) file.path = platform::path_from_utf8(paths[i]);
        state.input.dropped_files.push_back(std::move(file));
    }
}

void on_mouse_button(GLFWwindow* window, int button, int action, int mods) {
    ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
    pending(window).woken = true;
}

void on_char(GLFWwindow* window, unsigned int code_point) {
    ImGui_ImplGlfw_CharCallback(window, code_point);
    PendingInput& state = pending(window);
    state.woken = true;
    // "/" sits on a different key on every layout (Shift+7 on a German one): it is known by
    // the character it types.
    if (code_point == '/') state.input.key_presses.push_back(KeyPress{Key::Slash});
}

void on_focus(GLFWwindow* window, int focused) {
    ImGui_ImplGlfw_WindowFocusCallback(window, focused);
    pending(window).woken = true;
}

void on_cursor_enter(GLFWwindow* window, int entered) {
    ImGui_ImplGlfw_CursorEnterCallback(window, entered);
    pending(window).woken = true;
}

void on_cursor_move(GLFWwindow* window, double, double) { pending(window).woken = true; }
void on_refresh(GLFWwindow* window) { pending(window).woken = true; }
void on_resize(GLFWwindow* window, int, int) { pending(window).woken = true; }

void install_callbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, on_key);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetDropCallback(window, on_drop);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCharCallback(window, on_char);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetCursorPosCallback(window, on_cursor_move);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetFramebufferSizeCallback(window, on_resize);
}

void set_window_icon(GLFWwindow* window) {
    auto icon = decode_window_icon();
    if (!icon) return;
    GLFWimage image{static_cast<int>(icon->width), static_cast<int>(icon->height), icon->pixels.data()};
    glfwSetWindowIcon(window, 1, &image);
}

float content_scale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

// Sizes in ImGui's style are physical pixels; they follow the monitor's content scale.
void apply_ui_scale(float scale) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.ScaleAllSizes(scale);
    ImGui::GetStyle() = style;
}

// The monitor that shows most of the window, not always the primary one; null without any.
GLFWmonitor* monitor_under(GLFWwindow* window) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitors == nullptr || count <= 0) return nullptr;
    std::vector<ScreenRect> areas;
    for (int i = 0; i < count; ++i) {
        ScreenRect area;
        glfwGetMonitorPos(monitors[i], &area.x, &area.y);
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
            area.width = mode->width;
            area.height = mode->height;
        }
        areas.push_back(area);
    }
    ScreenRect placed;
    glfwGetWindowPos(window, &placed.x, &placed.y);
    glfwGetWindowSize(window, &placed.width, &placed.height);
    return monitors[monitor_for_window(placed, areas)];
}

// `windowed` holds where the window was before it went fullscreen, to put it back there.
void apply_commands(GLFWwindow* window, const WindowCommands& commands, ScreenRect& windowed) {
    if (commands.title) glfwSetWindowTitle(window, commands.title->c_str());
    if (commands.fullscreen) {
        const bool is_fullscreen = glfwGetWindowMonitor(window) != nullptr;
        if (*commands.fullscreen && !is_fullscreen) {
            GLFWmonitor* monitor = monitor_under(window);
            const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
            if (mode != nullptr) {
                glfwGetWindowPos(window, &windowed.x, &windowed.y);
                glfwGetWindowSize(window, &windowed.width, &windowed.height);
                glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
            }
        } else if (!*commands.fullscreen && is_fullscreen) {
            glfwSetWindowMonitor(window, nullptr, windowed.x, windowed.y, windowed.width, windowed.height, 0);
        }
    }
    if (commands.clipboard) glfwSetClipboardString(window, commands.clipboard->c_str());
    if (commands.close) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

// Creates the hidden main window with a current OpenGL 3.3 core context; null, with the
// reason in last_glfw_error, when that is not possible.
WindowHandle create_main_window() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    // Shown once the first frame is drawn, so the user never sees an empty window while
    // the first file loads.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    WindowHandle window(glfwCreateWindow(INITIAL_WIDTH, INITIAL_HEIGHT, "Brisklet", nullptr, nullptr));
    if (!window) return window;
    glfwMakeContextCurrent(window.get());
    glfwSwapInterval(1);
    set_window_icon(window.get());
    return window;
}

// The fonts read and their first atlas baked, made on a thread of their own while the window
// system starts and makes the window and its GL context, which is most of the start-up. The
// thread owns both until it hands them over, and no ImGui context exists until then (ImGui's
// allocator counts into the current context).
struct PreparedFonts {
    FontLibrary library;
    std::unique_ptr<ImFontAtlas> atlas = std::make_unique<ImFontAtlas>();
};

std::unique_ptr<PreparedFonts> prepare_fonts(float scale) {
    auto fonts = std::make_unique<PreparedFonts>();
    install_fonts(fonts->library);
    fonts->library.set_ui_scale(scale);
    fonts->library.rebuild(*fonts->atlas);
    // The renderer uploads RGBA: converted here too, off the window's way.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    fonts->atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    return fonts;
}

// The content scale of the monitor a new window opens on, as far as it can be known before
// the window exists; a window that turns out to be elsewhere rebakes at its own scale.
float primary_monitor_scale() {
    float x = 1.0f, y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

// The ImGui context and its two backends, drawing with `atlas`, which the context does not own
// and so is kept here until the context is gone. Whatever was started is shut down in reverse
// order, while the window and its GL context still exist.
class ImGuiSession {
public:
    ImGuiSession(std::unique_ptr<ImFontAtlas> atlas, ImFont* default_font) : atlas_(std::move(atlas)) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext(atlas_.get());
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing is saved between runs
        io.LogFilename = nullptr;
        io.FontDefault = default_font;
    }
    ~ImGuiSession() {
        if (renderer_started_) ImGui_ImplOpenGL3_Shutdown();
        if (platform_started_) ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;

    // Our callbacks forward to the backend's; it installs none of its own.
    void start_platform(GLFWwindow* window) {
        ImGui_ImplGlfw_InitForOpenGL(window, false);
        platform_started_ = true;
    }
    bool start_renderer() {
        renderer_started_ = ImGui_ImplOpenGL3_Init("#version 330 core");
        return renderer_started_;
    }

private:
    std::unique_ptr<ImFontAtlas> atlas_;
    bool platform_started_ = false;
    bool renderer_started_ = false;
};

// Frames run when input arrives, plus one more so that ImGui's layout settles; otherwise the
// loop sleeps in the event wait. It wakes on time for a redraw the frame asked for (the
// notice's tick) and for the app's look at the open file on disk (`poll_at`), which runs no
// frame unless the file changed.
struct FramePacing {
    static constexpr double NO_REDRAW = HUGE_VAL;
    int frames_owed = 2;
    double redraw_at = NO_REDRAW;  // glfwGetTime() at which a frame was asked for

    void wait_for_events(double poll_at) const {
        const double wake_at = std::min(redraw_at, poll_at);
        if (frames_owed > 0) {
            glfwPollEvents();
        } else if (wake_at != NO_REDRAW) {
            glfwWaitEventsTimeout(std::max(0.0, wake_at - glfwGetTime()));
        } else {
            glfwWaitEvents();
        }
    }

    void owe_frame() { frames_owed = std::max(frames_owed, 1); }

    // Whether to run a frame now; `woken` says input arrived since the last one.
    bool frame_due(bool woken) {
        const bool timer_due = glfwGetTime() >= redraw_at;
        if (woken) frames_owed = std::max(frames_owed, 2);
        if (timer_due) frames_owed = std::max(frames_owed, 1);
        if (frames_owed == 0) return false;
        redraw_at = NO_REDRAW;
        return true;
    }

    void frame_done(const Frame& frame) {
        if (frame.redraw_after) redraw_at = glfwGetTime() + *frame.redraw_after;
        --frames_owed;
        // Text that needs new glyphs or sizes is drawn crisp in the very next frame.
        if (frame.fonts.needs_rebuild()) frames_owed = std::max(frames_owed, 1);
    }
};

// Follows a change of the monitor's content scale and rebuilds the font atlas when the
// last frame asked for glyphs or sizes it lacks.
void refresh_scale_and_fonts(GLFWwindow* window, float& scale, FontLibrary& fonts) {
    if (const float new_scale = content_scale(window); new_scale != scale) {
        scale = new_scale;
        apply_ui_scale(scale);
        fonts.set_ui_scale(scale);
    }
    if (fonts.needs_rebuild()) {
        fonts.rebuild(ImGui::GetIO());
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

void present(GLFWwindow* window) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

// Runs the app until the window is asked to close. The document's textures, owned here, go
// before the GL context does.
void run_event_loop(GLFWwindow* window, PendingInput& pending_input, FontLibrary& fonts, float scale,
                    std::optional<std::filesystem::path> initial_path, std::unique_ptr<DocumentLoad> reading) {
    ImGuiIO& io = ImGui::GetIO();
    GlTextureStore textures;
    fonts.set_ui_scale(scale);  // a rebake in the first frame only when the guess was wrong

    Frame creation{FrameInput{}, WindowCommands{}, textures, fonts, scale};
    creation.input.time = glfwGetTime();
    creation.clock = glfwGetTime;
    App app = create_app(creation, std::move(initial_path), std::move(reading));
    ScreenRect windowed{0, 0, INITIAL_WIDTH, INITIAL_HEIGHT};
    apply_commands(window, creation.commands, windowed);

    FramePacing pacing;
    // The first frame shows the window without waiting for the file it starts loading; each
    // later one leaves long work what the last one's drawing left of the frame.
    double work_seconds = 0.0;
    while (!glfwWindowShouldClose(window)) {
        pacing.wait_for_events(next_poll_time(app));
        if (poll(app, glfwGetTime())) pacing.owe_frame();
        if (!pacing.frame_due(pending_input.woken)) continue;
        pending_input.woken = false;
        const double start = glfwGetTime();
        refresh_scale_and_fonts(window, scale, fonts);

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        Frame frame{std::move(pending_input.input), WindowCommands{}, textures, fonts, scale};
        pending_input.input = FrameInput{};
        frame.input.time = glfwGetTime();
        frame.clock = glfwGetTime;
        frame.input.ctrl = io.KeyCtrl;
        frame.input.shift = io.KeyShift;
        frame.work_seconds = work_seconds;

        ImGui::NewFrame();
        update(app, frame);
        if (frame.commands.close) {
            // Nobody sees the frame that closes the window, and drawing it was most of the way
            // from Q or Escape to the exit: a whole window through the GL renderer (mostly
            // Mesa's software rasteriser under Xvfb), longer the larger the picture on show.
            ImGui::EndFrame();
            // Gone at once, even while the app's end waits for a load's thread to stop.
            glfwHideWindow(window);
            return;
        }
        ImGui::Render();
        present(window);

        if (!glfwGetWindowAttrib(window, GLFW_VISIBLE)) glfwShowWindow(window);
        apply_commands(window, frame.commands, windowed);
        pacing.frame_done(frame);
        work_seconds = work_seconds_after(glfwGetTime() - start - frame.work_spent);
    }
}

}  // namespace

Status run_main_window(std::optional<std::filesystem::path> initial_path) {
    // The file is read (a PDF opened by its engine process) while the window system starts and
    // the window is made, most of the start-up.
    std::unique_ptr<DocumentLoad> reading = initial_path ? std::make_unique<DocumentLoad>(*initial_path) : nullptr;
    glfwSetErrorCallback(remember_glfw_error);
    GlfwSession glfw;
    if (!glfw.ok) return Status::failure("cannot start the window system: " + last_glfw_error);
    std::future<std::unique_ptr<PreparedFonts>> preparing = std::async(std::launch::async, prepare_fonts, primary_monitor_scale());
    WindowHandle window = create_main_window();
    if (!window) return Status::failure("cannot create the main window: " + last_glfw_error);

    PendingInput pending_input;
    glfwSetWindowUserPointer(window.get(), &pending_input);

    std::unique_ptr<PreparedFonts> fonts = preparing.get();
    ImGuiSession imgui(std::move(fonts->atlas), fonts->library.default_font());
    const float scale = content_scale(window.get());
    apply_ui_scale(scale);
    imgui.start_platform(window.get());
    install_callbacks(window.get());
    if (!imgui.start_renderer()) return Status::failure("cannot set up OpenGL rendering");

    run_event_loop(window.get(), pending_input, fonts->library, scale, std::move(initial_path), std::move(reading));
    return success();
}

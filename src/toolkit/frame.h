#pragma once
// One frame of the GUI toolkit as the program sees it: this frame's input, the window
// commands to carry out when it ends, the texture store, the font library and the redraw
// request. The GLFW shell fills it from its callbacks; tests build it by hand and run the
// whole frame update headless.

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

class TextureStore;
class FontLibrary;

// The keys the program reacts to; everything else is not reported.
enum class Key {
    Escape, Q, F11, I, E, S, F, M, R, Left, Right, Up, Down, PageUp, PageDown, Home, End,
    F3, Slash, Enter, C, A,  // find and copy
    Space, Backspace, F5,    // the folder's next and previous file, reload
};

// A press or an auto-repeat of a held key: the views treat both alike. With the modifiers held
// at that moment: a quick Ctrl+C can be let go before the frame that reads it begins.
struct KeyPress {
    Key key;
    bool ctrl = false;
    bool shift = false;
};

struct DroppedFile {
    std::optional<std::filesystem::path> path;  // some drop sources deliver items without one
};

struct FrameInput {
    std::vector<KeyPress> key_presses;  // presses and auto-repeats, never releases
    bool ctrl = false;                  // held state when the frame began
    bool shift = false;
    std::vector<DroppedFile> dropped_files;
    double time = 0.0;         // seconds since the toolkit started, constant for the frame
    float zoom_factor = 1.0f;  // from Ctrl+wheel and pinch; 1.0 when there was none
};

struct WindowCommands {
    bool close = false;
    std::optional<bool> fullscreen;
    std::optional<std::string> title;
    std::optional<std::string> clipboard;  // UTF-8, to put on the system clipboard
};

// A notice for the user. Everything that has one to give (a load, a file tool, a key, a view)
// asks for it through Frame::request_notice; the frame update posts them, in the order asked,
// once the views have run.
struct NoticeRequest {
    std::string text;
    bool ok = false;
};

struct Frame {
    FrameInput input;
    WindowCommands commands;
    TextureStore& textures;
    FontLibrary& fonts;
    float ui_scale = 1.0f;  // physical pixels per logical pixel (point)
    std::optional<double> redraw_after;  // seconds from now; the shortest request wins
    // The toolkit's clock read at the moment of the call, on the scale of `input.time`. Work
    // that blocks the frame (a tool, a launch) stamps its result with it, so the time it took
    // does not eat into how long the result is shown. Unset: the frame's own time.
    std::function<double()> clock;
    std::vector<NoticeRequest> notices;
    // Seconds of long work (a load, a file tool) this frame may run before it draws. The shell
    // gives none to the first frame, so the window shows before any work, and a bounded share
    // to the rest; a frame built by hand (a test, the bench) runs a job to its end.
    double work_seconds = std::numeric_limits<double>::infinity();
    // Seconds the frame's long work took, as the app measured it (the rest of the frame is
    // layout and drawing).
    double work_spent = 0.0;

    float px(float points) const { return points * ui_scale; }

    double now() const { return clock ? clock() : input.time; }

    void request_redraw_after(double seconds) {
        if (!redraw_after || seconds < *redraw_after) redraw_after = seconds;
    }

    void request_notice(std::string text, bool ok) { notices.push_back(NoticeRequest{std::move(text), ok}); }
};

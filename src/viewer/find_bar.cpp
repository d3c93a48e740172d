/*
 * Turns key presses and typed text into a query, a generation and a step, all held in FindBarState
 * between calls. take_find_keys decides who gets this frame's keys, going by the focus that
 * draw_find_bar recorded when it last drew the field. find_request then hands the state to the
 * view and spends the step, so it has to follow take_find_keys for a key to act in the same frame.
 * Text typed while drawing raises the generation, which the next find_request passes on.
 */
#include "viewer/find_bar.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/texts.h"
#include "toolkit/font_library.h"
#include "viewer/input.h"

namespace {

constexpr float BAR_WIDTH_POINTS = 340.0f;
constexpr float FIELD_WIDTH_POINTS = 220.0f;
constexpr float MARGIN_POINTS = 8.0f;
constexpr std::size_t QUERY_BYTES = 1024;  // a longer paste is cut, at a character

// Drops every press of the key in this frame, whatever modifiers were held with it.
void remove_key(Frame& frame, Key key) {
    std::erase_if(frame.input.key_presses, [key](const KeyPress& press) { return press.key == key; });
}

void open_bar(FindBarState& bar) {
    bar.open = true;
    bar.focus_field = true;
}

// The query is kept for the next opening. field_active has to be cleared here because
// draw_find_bar returns early for a closed bar and would leave it as it was.
void close_bar(FindBarState& bar) {
    bar.open = false;
    bar.focus_field = false;
    bar.field_active = false;
    bar.shown_wrap = FindWrap::None;
    ++bar.generation;  // the highlights go with the bar
}

FindStep step_for(const Frame& frame, Key key) { return shift_held_for(frame, key) ? FindStep::Previous : FindStep::Next; }

// ImGui ends a one-line field's editing on Enter and undoes it on Escape. Here Enter steps to
// the next match with the field keeping its caret, and Escape closes the bar keeping what was
// typed for the next time, so the field never sees either key.
class KeysHiddenFromField {
public:
    // Marks the keys as up in ImGui's own key state for as long as the object lives; the
    // destructor puts the saved state back for whatever reads it later in the frame.
    KeysHiddenFromField() {
        hide(ImGuiKey_Enter);
        hide(ImGuiKey_KeyPadEnter);
        hide(ImGuiKey_Escape);
    }
    ~KeysHiddenFromField() {
        ImGuiIO& io = ImGui::GetIO();
        for (std::size_t i = 0; i < count_; ++i) {
            io.KeysDown[hidden_[i].index] = hidden_[i].down;
            io.KeysDownDuration[hidden_[i].index] = hidden_[i].duration;
        }
    }
    // A copy would write the saved key state back a second time.
    KeysHiddenFromField(const KeysHiddenFromField&) = delete;
    KeysHiddenFromField& operator=(const KeysHiddenFromField&) = delete;

private:
    struct Hidden {
        int index;
        bool down;
        float duration;
    };
    void hide(ImGuiKey_ key) {
        ImGuiIO& io = ImGui::GetIO();
        const int index = io.KeyMap[key];
        if (index < 0 || index >= IM_ARRAYSIZE(io.KeysDown) || count_ == hidden_.size()) return;
        hidden_[count_++] = Hidden{index, io.KeysDown[index], io.KeysDownDuration[index]};
        io.KeysDown[index] = false;
        // A negative duration is how ImGui marks a key that is not down.
        io.KeysDownDuration[index] = -1.0f;
    }
    std::array<Hidden, 3> hidden_{};
    std::size_t count_ = 0;
};

// The field, editing `bar.query` through a buffer of QUERY_BYTES; true while it has the focus.
bool draw_field(Frame& frame, FindBarState& bar) {
    std::array<char, QUERY_BYTES> buffer{};
    // One byte stays zero as the terminator. If the cut at 1023 falls on the second byte of a
    // character, the loop steps back to 1022, its first byte, and the whole character is left out
    // rather than half of it.
    std::size_t kept = std::min(bar.query.size(), buffer.size() - 1);
    while (kept > 0 && kept < bar.query.size() && (static_cast<unsigned char>(bar.query[kept]) & 0xC0) == 0x80) --kept;
    std::memcpy(buffer.data(), bar.query.data(), kept);

    if (bar.focus_field) {
        // Applies to the next widget, so it must come before the field is submitted.
        ImGui::SetKeyboardFocusHere();
        bar.focus_field = false;
    }
    ImGui::SetNextItemWidth(frame.px(FIELD_WIDTH_POINTS));
    bool changed = false;
    {
        // The block ends right after the field, so the keys are hidden from nothing else.
        const KeysHiddenFromField hidden;
        changed = ImGui::InputTextWithHint("##find", FIND_HINT, buffer.data(), buffer.size());
    }
    // Asks about the item submitted last, so no other widget may come between it and the field.
    const bool active = ImGui::IsItemActive();
    // An edit that leaves the same text does not raise the generation, and a query too long for
    // the buffer stays whole until the field is edited.
    if (changed && bar.query != buffer.data()) {
        bar.query = buffer.data();
        ++bar.generation;
        bar.shown_wrap = FindWrap::None;
    }
    return active;
}

}  // namespace

void take_find_keys(Frame& frame, FindBarState& bar, bool can_find) {
    const bool ctrl_f = ctrl_key_pressed(frame, Key::F);
    if (bar.open && bar.field_active) {
        // Even after closing the bar, this branch goes on to clear the key presses below, so the
        // same Escape does not reach the window.
        if (key_pressed(frame, Key::Escape)) {
            close_bar(bar);
        } else if (key_pressed(frame, Key::Enter) || key_pressed(frame, Key::F3)) {
            bar.step = step_for(frame, key_pressed(frame, Key::Enter) ? Key::Enter : Key::F3);
        } else if (ctrl_f) {
            bar.focus_field = true;  // selects what was typed, to type anew
        }
        // Everything typed belongs to the field, but Ctrl+C: the current match is the view's
        // selection, so Ctrl+F, a query, Enter, Ctrl+C copies the match.
        const bool copy = ctrl_key_pressed(frame, Key::C);
        // Ctrl+C has to be read before the list is emptied; it is then put back as a single press.
        frame.input.key_presses.clear();
        if (copy) frame.input.key_presses.push_back(KeyPress{Key::C, true});
        return;
    }
    if (!can_find) {
        if (bar.open) close_bar(bar);
        return;
    }
    if (ctrl_f || key_pressed(frame, Key::Slash)) {
        open_bar(bar);
    } else if (key_pressed(frame, Key::F3)) {
        // Without a query there is nothing to step through, so F3 focuses the field instead.
        if (bar.open && !bar.query.empty())
            bar.step = step_for(frame, Key::F3);
        else
            open_bar(bar);
    } else if (bar.open && key_pressed(frame, Key::Escape)) {
        close_bar(bar);
        remove_key(frame, Key::Escape);  // closes the bar, not the window
    }
    // F is taken out only when it came with Ctrl, which leaves a plain F for the view.
    if (ctrl_f) remove_key(frame, Key::F);
    remove_key(frame, Key::Slash);
    remove_key(frame, Key::F3);
}

// The query is a view into bar.query, so it must be used before draw_field assigns a new text. A
// closed bar yields an empty query, and clearing the step makes one key press move one match.
FindRequest find_request(FindBarState& bar) {
    FindRequest request;
    if (bar.open) request.query = bar.query;
    request.generation = bar.generation;
    request.step = bar.step;
    bar.step = FindStep::None;
    return request;
}

std::string find_count_text(const FindStatus& status) {
    std::string text = std::to_string(status.current) + FIND_COUNT_OF + std::to_string(status.total);
    if (status.counting) text += FIND_COUNTING;
    return text;
}

void draw_find_bar(Frame& frame, FindBarState& bar, const FindStatus& status) {
    if (!bar.open) return;
    // A status without a wrap leaves the earlier word standing, so it outlasts the frame of the
    // step; a changed query or closing the bar clears it.
    if (status.wrapped != FindWrap::None) bar.shown_wrap = status.wrapped;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = std::min(frame.px(BAR_WIDTH_POINTS), viewport->WorkSize.x);
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - width - frame.px(MARGIN_POINTS),
                                   viewport->WorkPos.y + frame.px(MARGIN_POINTS)));
    // A height of zero lets ImGui fit the window to its contents.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    constexpr ImGuiWindowFlags FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("find_bar", nullptr, FLAGS);
    frame.fonts.note_drawn_text(bar.query);
    frame.fonts.note_drawn_text(FIND_HINT);
    bar.field_active = draw_field(frame, bar);
    ImGui::SameLine();
    // An empty query shows no count at all rather than zeros. The status was passed in before
    // draw_field ran, so right after typing it can still describe the previous query.
    const std::string count = bar.query.empty() ? std::string() : find_count_text(status);
    frame.fonts.note_drawn_text(count);
    ImGui::TextUnformatted(count.c_str());
    if (bar.shown_wrap != FindWrap::None) {
        const char* word = bar.shown_wrap == FindWrap::ToStart ? FIND_WRAPPED_TO_START : FIND_WRAPPED_TO_END;
        frame.fonts.note_drawn_text(word);
        ImGui::TextUnformatted(word);
    }
    ImGui::End();
}

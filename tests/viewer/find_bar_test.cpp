/*
 * Checks how the find bar divides a frame's key presses between itself and the rest of the window.
 * Each test builds a frame, passes it with a FindBarState to take_find_keys, and then looks at
 * three things: the bar's state, the step reported by find_request, and the presses still in the
 * frame. The keys a frame keeps are those left for the window or view, so the call has to come
 * before anything else reads the input.
 */
#include "viewer/find_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "headless/headless.h"

namespace {

// Ctrl and Shift are set for the whole frame, not for each key, so one frame cannot mix modified
// and plain presses.
Frame frame_with(HeadlessUi& ui, std::vector<Key> keys, bool ctrl = false, bool shift = false) {
    Frame frame = ui.make_frame(0.0);
    for (Key key : keys) frame.input.key_presses.push_back(KeyPress{key});
    frame.input.ctrl = ctrl;
    frame.input.shift = shift;
    return frame;
}

}  // namespace

// The keys that open the bar, and what is left of the frame's keys for the window and views.
TEST(FindBar, KeysOpenItAndWhileTheFieldHasTheFocusNothingElseSeesThem) {
    // The two flags after the name are the bar's state before the frame, then come the input and
    // the expected outcome. F3 shows why the state matters: on a closed bar it only opens it with
    // step None, on an open one it gives Next.
    struct Case {
        const char* name;
        bool open;
        bool field_active;
        std::vector<Key> keys;
        bool ctrl;
        bool shift;
        bool open_after;
        FindStep step;
        std::vector<Key> left;
    };
    const Case CASES[] = {
        {"Ctrl+F opens", false, false, {Key::F}, true, false, true, FindStep::None, {}},
        {"F alone is the view's", false, false, {Key::F}, false, false, false, FindStep::None, {Key::F}},
        {"slash opens", false, false, {Key::Slash}, false, false, true, FindStep::None, {}},
        {"F3 opens", false, false, {Key::F3}, false, false, true, FindStep::None, {}},
        {"typing q in the field closes nothing", true, true, {Key::Q, Key::I, Key::E, Key::M, Key::R}, false, false, true,
         FindStep::None, {}},
        {"Escape in the field closes the bar, not the window", true, true, {Key::Escape}, false, false, false,
         FindStep::None, {}},
        {"Escape with the bar open but unfocused closes the bar", true, false, {Key::Escape}, false, false, false,
         FindStep::None, {}},
        {"Escape with the bar closed is the window's", false, false, {Key::Escape}, false, false, false, FindStep::None,
         {Key::Escape}},
        {"Enter in the field: next", true, true, {Key::Enter}, false, false, true, FindStep::Next, {}},
        {"Shift+Enter in the field: previous", true, true, {Key::Enter}, false, true, true, FindStep::Previous, {}},
        {"F3 on an open bar: next", true, false, {Key::F3}, false, false, true, FindStep::Next, {}},
        {"Shift+F3 on an open bar: previous", true, false, {Key::F3}, false, true, true, FindStep::Previous, {}},
        {"Q with the field unfocused is the window's", true, false, {Key::Q}, false, false, true, FindStep::None, {Key::Q}},
        {"Ctrl+C in the field copies the view's selection", true, true, {Key::C}, true, false, true, FindStep::None, {Key::C}},
        {"Ctrl+A in the field is the field's", true, true, {Key::A}, true, false, true, FindStep::None, {}},
    };
    HeadlessUi ui;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A new bar for each case, so no step, focus request or generation carries over from the
        // case before.
        FindBarState bar;
        bar.open = c.open;
        bar.field_active = c.field_active;
        bar.query = "timeout";
        Frame frame = frame_with(ui, c.keys, c.ctrl, c.shift);
        take_find_keys(frame, bar, true);
        EXPECT_EQ(bar.open, c.open_after);
        EXPECT_EQ(find_request(bar).step, c.step);
        std::vector<Key> left;
        for (const KeyPress& press : frame.input.key_presses) left.push_back(press.key);
        // Compares order as well as content; an empty list means the bar took every press.
        EXPECT_EQ(left, c.left);
        // Focus is checked only when the bar went from closed to open in this frame.
        if (c.open_after && !c.open) {
            EXPECT_TRUE(bar.focus_field);
        }
    }
}

TEST(FindBar, ADocumentWithNothingToSearchNeitherOpensNorKeepsIt) {
    HeadlessUi ui;
    FindBarState bar;
    Frame open = frame_with(ui, {Key::F}, true);
    // The same Ctrl+F opens the bar in the table above, where the last argument is true.
    take_find_keys(open, bar, false);
    EXPECT_FALSE(bar.open);

    bar.open = true;
    const std::uint64_t before = bar.generation;
    // No keys at all, so the closing below comes from the false argument alone.
    Frame next = frame_with(ui, {});
    take_find_keys(next, bar, false);
    EXPECT_FALSE(bar.open);
    EXPECT_NE(bar.generation, before);  // the highlights of the old query go
    EXPECT_TRUE(find_request(bar).query.empty());
}

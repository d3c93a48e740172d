#pragma once
// What each kind of document offers the rest of the program, in one table: how a file of
// the kind is loaded, how it is shown, its file tools and what its load tells the user.
// Adding a kind means a folder under viewer/, an alternative of Document and a row here.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/work_signal.h"
#include "detect/file_kind.h"
#include "document/document.h"
#include "toolkit/frame.h"
#include "toolkit/texture_store.h"
#include "viewer/find_bar.h"
#include "viewer/tool_work.h"
#include "viewer/view_area.h"

// A file tool run on the open document, and the notices it ends with.
struct DocumentTool {
    // Starts the tool; the app steps the work between frames (viewer/tool_work.h). Null: the
    // kind has no such tool. The work may keep a reference to `document`: the app neither
    // replaces nor reloads the document while its tool runs.
    std::unique_ptr<ToolWork> (*start)(const Document& document) = nullptr;
    const char* failure_prefix = "";
    const char* cancelled_notice = "";  // once the user has stopped it
};

// A document that goes on loading after it is first shown: its loader hands over the first
// screen (the start of a long log, the first rows of a table, a picture's preview) and a
// worker of the document's own reads on. The app takes in what that worker finished between
// frames, on the GUI thread, until the document is whole; what is shown then is what a load of
// the whole file at once would show.
struct DocumentGrowth {
    // Takes in what the read finished, for about `seconds` (0: what is there; infinite: until
    // the document is whole), uploading what changed; false once the document is whole (or
    // will not grow any more). Null: documents of the kind are whole when loaded.
    bool (*step)(Document& document, TextureStore& textures, double seconds) = nullptr;
    // Where the read stands, for the progress notice; none when the view shows it itself.
    std::optional<WorkProgress> (*progress)(const Document& document) = nullptr;
    // Stops the read (another file is being opened): the document stays as far as it came.
    void (*stop)(Document& document) = nullptr;
};

struct DocumentKind {
    std::optional<FileKind> file_kind;  // none for the Error document, which no file is
    // Reads a file of this kind into its document without touching ImGui, GL or the texture
    // store: it runs on the load's own thread. `pass` follows it and may ask it to stop (a
    // stopped load's document is dropped). A failure becomes the Error document.
    Document (*load)(const std::filesystem::path& path, const WorkPass& pass) = nullptr;
    // What a loaded document needs from the GUI thread before it is first shown (its
    // textures). Null: nothing.
    void (*attach)(Document& document, TextureStore& textures) = nullptr;
    // Draws the document over `area` for this frame and returns its status line text (empty:
    // nothing to show).
    std::string (*show)(Frame& frame, Document& document, const ViewArea& area) = nullptr;
    DocumentTool save;        // Ctrl+S
    DocumentTool save_shift;  // Ctrl+Shift+S
    // What the user must be told once the file is open (a document shown only in part), or
    // empty. Null: the kind never has anything to tell.
    std::string (*load_notice)(const Document& document) = nullptr;
    DocumentGrowth growth;
    // Searches the document for the find bar's query in bounded steps, about `seconds` a
    // frame, steps to the next or previous match as asked, and keeps what the view highlights;
    // called every frame, the bar open or not (an empty query clears the highlights). Null:
    // the kind has nothing to search, and the bar does not open.
    FindStatus (*find)(Document& document, const FindRequest& request, double seconds) = nullptr;
    // On a reload of the open file, before `reloaded` (a document of the same kind, not yet
    // shown) replaces `old`: carries over where the user was (scroll, page, zoom, turn, sort,
    // presentation) as far as it still means something, clamped to what the new content has.
    // Null: a reloaded document opens like a new one.
    void (*keep_view)(const Document& old, Document& reloaded) = nullptr;
};

// The row of `document`'s kind.
const DocumentKind& kind_of(const Document& document);

// The row that loads files of `file_kind`; null for a kind no row takes.
const DocumentKind* kind_for(FileKind file_kind);

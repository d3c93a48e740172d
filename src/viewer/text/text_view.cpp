#include "viewer/text/text_view.h"

#include <cmath>
#include <cstdio>

#include "core/texts.h"
#include "toolkit/type_sizes.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/text/text_growth.h"
#include "viewer/text_grid.h"

namespace {

// How often a drawn view looks at the file again, in seconds of frame time: a stat call.
constexpr double WATCH_SECONDS = 1.0;

// The file as it is now, against the one that was opened: gone or another file under its name
// (the mapping still holds the one opened), or shorter (the lost pages read as zeros).
TextTrouble look_at_file(const TextFileWatch& watch) {
    if (watch.path.empty() || !watch.stamp) return TextTrouble::None;
    const std::optional<platform::FileStamp> now = platform::file_stamp(watch.path);
    if (!now || now->device != watch.stamp->device || now->file_id != watch.stamp->file_id) return TextTrouble::FileReplaced;
    return now->size < watch.stamp->size ? TextTrouble::FileShrank : TextTrouble::None;
}

// Only a text shown from the file's own pages needs it: a copy stays as it was read, and the
// app's watch of the open file reloads or keeps it as the file changes.
void tell_about_file(Frame& frame, TextDoc& document) {
    TextFileWatch& watch = document.watch;
    if (watch.told || !document.text.is_mapped()) return;
    if (document.text.pages_lost()) watch.trouble = TextTrouble::FileShrank;
    if (watch.trouble == TextTrouble::None && frame.input.time - watch.looked_at >= WATCH_SECONDS) {
        watch.looked_at = frame.input.time;
        watch.trouble = look_at_file(watch);
    }
    if (watch.trouble == TextTrouble::None) return;
    frame.request_notice(watch.trouble == TextTrouble::FileShrank ? TEXT_FILE_SHRANK : TEXT_FILE_REPLACED, false);
    watch.told = true;
}

}  // namespace

std::string show_text_view(Frame& frame, TextDoc& document, const ViewArea& area) {
    apply_zoom_gesture(frame, document.font_size, MIN_ZOOM_POINTS, MAX_ZOOM_POINTS, BODY_POINTS);
    tell_about_file(frame, document);
    show_text_grid(frame, document.text, document.layout, document.font_size, area);
    return text_status_text(document);
}

std::string text_status_text(const TextDoc& document) {
    char status[160];
    const double points = static_cast<double>(document.font_size);
    const std::string size = format_file_size(document.file_size);
    if (const std::optional<double> share = text_read_share(document)) {
        std::snprintf(status, sizeof status, TEXT_STATUS_READING_FORMAT, document.line_count, points, size.c_str(),
                      std::floor(*share * 100.0));
    } else {
        std::snprintf(status, sizeof status, TEXT_STATUS_FORMAT, document.line_count, points, size.c_str());
    }
    return status;
}

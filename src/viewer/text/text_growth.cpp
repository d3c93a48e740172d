#include "viewer/text/text_growth.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <new>
#include <utility>

#include "codec/text_decoding.h"
#include "viewer/background_feed.h"
#include "viewer/text_grid_layout.h"
#include "viewer/text_line_scan.h"

struct TextGrowth {
    std::shared_ptr<TextReadBacklog> backlog = std::make_shared<TextReadBacklog>();
    std::deque<TextPiece> waiting;  // taken from the feed, not taken in yet
    std::uint64_t file_done = 0;
    // Last, so that it goes first: its destructor stops the reader and waits for it.
    std::unique_ptr<BackgroundFeed<TextPiece>> feed;
};

void TextGrowthEnd::operator()(TextGrowth* growth) const { delete growth; }

namespace {

using Clock = std::chrono::steady_clock;

// The index of a text that grows: built as it is read, its characters noted as they come.
void start_growing_index(TextLayoutCache& layout) {
    layout.index = TextLineIndex{};
    layout.index.built = true;
    layout.index.growing = true;
    layout.index.characters_noted = true;
    layout.wraps.clear();
    layout.scroll = ScrollState{};
    layout.follow_end = false;
}

// Room for the lines a file of this size will likely have, judged by its first stretch: the
// lists are reserved (address space, not memory) once rather than copied as they double.
void expect_lines(TextDoc& document, std::uint64_t file_done) {
    TextLineIndex& index = document.layout.index;
    if (index.expected_lines != 0 || file_done == 0 || index.line_count() == 0) return;
    const double per_byte = static_cast<double>(index.line_count()) / static_cast<double>(file_done);
    const double expected = per_byte * static_cast<double>(document.file_size) * 1.25 + 1024.0;
    index.expected_lines = static_cast<std::uint64_t>(std::min(expected, static_cast<double>(document.file_size) + 1.0));
}

void note_trouble(TextDoc& document, TextTrouble trouble) {
    if (trouble == TextTrouble::OutOfMemory) throw std::bad_alloc();
    if (trouble == TextTrouble::None || document.watch.trouble == TextTrouble::FileShrank) return;
    document.watch.trouble = trouble;
}

void take_in(TextDoc& document, TextGrowth& growth, TextPiece& piece) {
    if (piece.restart) {
        start_growing_index(document.layout);
        document.text = TextContent::in_memory(piece.memory);
        document.line_count = 0;
        growth.file_done = 0;
    } else if (piece.memory != nullptr) {
        document.text = TextContent::in_memory(piece.memory, document.text.size());
    }
    note_trouble(document, piece.trouble);
    growth.file_done = std::max(growth.file_done, piece.file_done);
    if (piece.end == 0) return;  // no text: a change of storage or trouble alone
    TextLineIndex& index = document.layout.index;
    append_lines(index, piece.lines, piece.end);
    document.text.set_size(piece.end);
    extend_wraps(document.text.view(), document.layout, piece.lines.continued);
    index.unnoted.insert(index.unnoted.end(), piece.characters.begin(), piece.characters.end());
    document.line_count = index.line_count();
    growth.backlog->lines_taken.fetch_add(piece.lines.starts.size(), std::memory_order_relaxed);
    expect_lines(document, growth.file_done);
}

void finish(TextDoc& document) {
    document.layout.index.growing = false;
    document.line_count = document.layout.index.line_count();
    document.growth.reset();
}

// Takes in pieces for about `seconds`, or only until the first line has come when
// `first_screen`; false once the reader has ended and everything it handed over is in.
bool take_pieces(TextDoc& document, double seconds, bool first_screen) {
    const Clock::time_point start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    while (document.growth != nullptr) {
        TextGrowth& growth = *document.growth;
        if (growth.waiting.empty()) {
            if (!growth.feed->wait(std::max(0.0, seconds - elapsed()))) return true;
            for (TextPiece& piece : growth.feed->take()) growth.waiting.push_back(std::move(piece));
            if (growth.waiting.empty()) break;  // the reader has ended
        }
        take_in(document, growth, growth.waiting.front());
        growth.waiting.pop_front();
        if (first_screen ? document.line_count > 0 : elapsed() >= seconds) return true;
    }
    finish(document);
    return false;
}

}  // namespace

void start_text_growth(TextDoc& document, std::shared_ptr<const platform::GuardedMapping> mapping,
                       const TextReadOptions& options, const WorkPass& pass) {
    const TextMark mark = find_text_mark(mapping->bytes());
    if (mark.encoding.empty() || mark.encoding == "UTF-8") document.text = TextContent::mapped(mapping, mark.length);
    start_growing_index(document.layout);
    document.growth.reset(new TextGrowth);
    TextReadInput input{std::move(mapping), document.watch.path, document.watch.stamp, options, document.growth->backlog};
    document.growth->feed = std::make_unique<BackgroundFeed<TextPiece>>(
        [input = std::move(input)](WorkSignal& signal, const BackgroundFeed<TextPiece>::HandOver& hand_over) {
            read_text(input, signal, hand_over);
        });
    constexpr double WAIT_STEP_SECONDS = 0.01;  // how soon a stopped load notices
    while (document.growth != nullptr && document.line_count == 0 && !pass.cancelled()) take_pieces(document, WAIT_STEP_SECONDS, true);
}

bool grow_text_document(TextDoc& document, double seconds) {
    if (document.growth == nullptr) return false;
    return take_pieces(document, seconds, false);
}

void stop_text_growth(TextDoc& document) {
    document.layout.index.growing = false;
    document.growth.reset();
}

std::optional<double> text_read_share(const TextDoc& document) {
    if (document.growth == nullptr) return std::nullopt;
    if (document.file_size == 0) return 0.0;
    return std::min(1.0, static_cast<double>(document.growth->file_done) / static_cast<double>(document.file_size));
}

#pragma once
// The reader of a long text file: the work of its document's BackgroundFeed. It reads the
// file from its start through a guarded mapping, a stretch at a time, finds the lines of each
// stretch (in parallel for a UTF-8 file, which is shown from the mapping itself) or decodes it
// into memory first (UTF-16, legacy encodings, and UTF-8 with a mark and ill-formed bytes),
// and hands each stretch's lines over in order. Once the whole file is read the document
// holds what decode_text and build_line_index of the whole file would give.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/work_signal.h"
#include "platform/guarded_mapping.h"
#include "platform/reserved_memory.h"
#include "viewer/text_line_scan.h"

// Sizes the tests make small, so that a small fixture spans many stretches.
struct TextReadOptions {
    std::size_t small_file_bytes = std::size_t{1} << 20;      // read and decoded at once, no reader
    std::size_t first_stretch_bytes = std::size_t{64} << 10;  // the first screen
    std::size_t stretch_bytes = std::size_t{1} << 20;         // then about this much per stretch
    std::optional<unsigned> helpers;                          // scanning threads besides the reader; none: as the machine allows
    // Lines handed over and not yet taken in by the GUI thread, at most: the reader waits,
    // so a window that draws slowly never holds a second copy of a huge index.
    std::uint64_t max_waiting_lines = std::uint64_t{4} << 20;
    // Called on the reader's thread before each stretch, with its start in the file and the
    // read's signal (tests hold the reader there until they let it go or the read is stopped).
    std::function<void(std::uint64_t file_offset, const WorkSignal& signal)> before_stretch;
};

// What went wrong with the file while it was read (the view tells the user).
enum class TextTrouble {
    None,
    FileShrank,    // cut short: the text ends where the reader found the file ending
    FileReplaced,  // another file took its name: the text is the one that was opened
    OutOfMemory,   // the decoded text does not fit: the document cannot be shown
};

// One step of the read, taken in by the GUI thread in order.
struct TextPiece {
    // Everything so far is dropped first: the file turned out not to be UTF-8, or the encoding
    // it was shown in while the whole was detected was not the one detected.
    bool restart = false;
    // From here on the text is in this memory (its start as it was): set with a restart, and
    // when a UTF-8 file with a mark turns out to hold ill-formed bytes.
    std::shared_ptr<const platform::ReservedMemory> memory;
    LineFacts lines;
    std::uint64_t end = 0;              // the text's size after this piece
    std::vector<char32_t> characters;   // characters above ASCII not in any piece before
    std::uint64_t file_done = 0;        // bytes of the file read so far
    TextTrouble trouble = TextTrouble::None;
};

// Kept by the GUI thread and the reader alike: how far the GUI thread has taken the pieces in.
struct TextReadBacklog {
    std::atomic<std::uint64_t> lines_taken{0};
};

struct TextReadInput {
    std::shared_ptr<const platform::GuardedMapping> mapping;
    std::filesystem::path path;             // looked at again while reading, to notice changes
    std::optional<platform::FileStamp> stamp;  // the file as it was mapped
    TextReadOptions options;
    std::shared_ptr<TextReadBacklog> backlog;
};

// The reader's work: reads the whole file, handing over a piece for each stretch, unless
// `signal` is cancelled (it notices within a stretch).
void read_text(const TextReadInput& input, WorkSignal& signal, const std::function<void(TextPiece)>& hand_over);

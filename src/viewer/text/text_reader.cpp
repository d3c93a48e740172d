#include "viewer/text/text_reader.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <optional>
#include <thread>
#include <utility>

#include "codec/text_decoding.h"
#include "core/character_set.h"
#include "viewer/text/scan_helpers.h"

namespace {

using HandOver = std::function<void(TextPiece)>;

// The first screen of a file in a legacy encoding is decoded with the detector's answer for
// this much of the file's start while the whole file is detected.
constexpr std::size_t GUESS_BYTES = 64 * 1024;

// Bytes of UTF-8 a byte of input may become at most: a legacy byte or an ill-formed one gives
// U+FFFD or a character of three bytes; two bytes of UTF-16 give three.
constexpr std::size_t LEGACY_GROWTH = 3;

// A stretch of a UTF-8 file's text, scanned by one of the threads.
struct Stretch {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool continues = false;     // it begins inside a line
    bool ends_in_line = false;  // the next one does
    LineFacts facts;
    std::vector<char32_t> fresh;
};

// Decoding into memory: the decoder, where it stands in its input, and the text written and
// handed over so far.
struct Decoding {
    std::string_view source;         // the bytes decoded (after any mark)
    std::uint64_t source_offset = 0;  // where they start in the file
    TextStreamDecoder decoder;
    std::shared_ptr<platform::ReservedMemory> memory;
    std::uint64_t source_done = 0;
    std::uint64_t written = 0;
    std::uint64_t indexed = 0;
    bool continues = false;
};

class TextReader {
public:
    TextReader(const TextReadInput& input, WorkSignal& signal, const HandOver& hand_over)
        : input_(input),
          signal_(signal),
          hand_over_(hand_over),
          bytes_(input.mapping->bytes()),
          seen_(1) {}

    void run() {
        const TextMark mark = find_text_mark(bytes_);
        if (mark.encoding.empty() || mark.encoding == "UTF-8") {
            read_mapped(mark.length, !mark.encoding.empty());
        } else {
            Decoding decoding = start_decoding(mark.encoding, mark.length, false);
            decode_to_end(decoding);
        }
    }

private:
    // ----- UTF-8 read through the mapping -----------------------------------------------

    void read_mapped(std::size_t offset, bool marked) {
        const std::string_view text = bytes_.substr(offset);
        std::uint64_t at = 0;
        bool continues = false;
        for (bool first = true; at < text.size(); first = false) {
            if (!before_stretch(offset + at)) return;
            std::vector<Stretch> stretches = plan(text, at, continues, first);
            if (!scan(text, stretches)) return tell(TextTrouble::OutOfMemory);
            if (file_shrank()) return;
            for (Stretch& stretch : stretches) {
                if (!stretch.facts.well_formed) {
                    if (marked) {
                        go_on_sanitized(offset, stretch.begin, stretch.continues);
                    } else {
                        read_legacy(stretch.begin > 0);
                    }
                    return;
                }
                TextPiece piece;
                piece.lines = std::move(stretch.facts);
                piece.end = stretch.end;
                piece.characters = first_seen(stretch.fresh);
                piece.file_done = offset + stretch.end;
                if (!send(std::move(piece))) return;
            }
            at = stretches.back().end;
            continues = stretches.back().ends_in_line;
        }
    }

    // The next stretches from `at`: one small one for the first screen, then one for each
    // thread (started after the first screen, which they would only delay).
    std::vector<Stretch> plan(std::string_view text, std::uint64_t at, bool continues, bool first) {
        if (!first && !helpers_) {
            helpers_.emplace(input_.options.helpers.value_or(default_scan_helpers()));
            seen_.resize(helpers_->slots());
        }
        const std::size_t count = first ? 1 : helpers_->slots();
        const std::uint64_t bytes = first ? input_.options.first_stretch_bytes : input_.options.stretch_bytes;
        std::vector<Stretch> stretches;
        while (stretches.size() < count && at < text.size()) {
            const StretchEnd end = stretch_end(text, at, text.size(), bytes);
            Stretch& stretch = stretches.emplace_back();
            stretch.begin = at;
            stretch.end = end.at;
            stretch.continues = continues;
            stretch.ends_in_line = end.inside_line;
            at = end.at;
            continues = end.inside_line;
        }
        return stretches;
    }

    // False when a thread ran out of memory for the lines it found (nothing may leave a
    // helper's thread, so it is caught there).
    bool scan(std::string_view text, std::vector<Stretch>& stretches) {
        std::atomic<bool> out_of_memory{false};
        const auto scan_one = [&](std::size_t job, unsigned slot) {
            Stretch& stretch = stretches[job];
            try {
                scan_lines(text, stretch.begin, stretch.end, stretch.continues, seen_[slot], &stretch.fresh, stretch.facts);
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            }
        };
        if (helpers_) {
            helpers_->run(stretches.size(), scan_one);
        } else {
            scan_one(0, 0);
        }
        return !out_of_memory;
    }

    // A UTF-8 file with a mark whose text from `from` on holds ill-formed bytes: they show as
    // U+FFFD, which the file does not hold, so the text moves to memory (its start copied, the
    // rest decoded) and the lines found so far stay as they are.
    void go_on_sanitized(std::size_t offset, std::uint64_t from, bool continues) {
        Decoding decoding{bytes_.substr(offset), offset, TextStreamDecoder("UTF-8")};
        const std::uint64_t rest = decoding.source.size() - from;
        decoding.memory = std::make_shared<platform::ReservedMemory>(from + LEGACY_GROWTH * rest + 16);
        if (!decoding.memory->commit(from)) return tell(TextTrouble::OutOfMemory);
        constexpr std::uint64_t COPY_STEP = std::uint64_t{64} << 20;
        for (std::uint64_t at = 0; at < from; at += COPY_STEP) {
            if (signal_.cancelled()) return;
            std::memcpy(decoding.memory->data() + at, decoding.source.data() + at, std::min(COPY_STEP, from - at));
        }
        decoding.source_done = decoding.written = decoding.indexed = from;
        decoding.continues = continues;
        TextPiece piece;
        piece.memory = decoding.memory;
        piece.end = from;
        piece.file_done = offset + from;
        if (!send(std::move(piece))) return;
        decode_to_end(decoding);
    }

    // ----- decoded into memory --------------------------------------------------------------

    // The file is not UTF-8 after all: the whole of it decides the encoding. The start of a
    // file that shows nothing yet is shown decoded with a guess from its first bytes while the
    // whole is detected; if the guess was wrong, it starts again.
    void read_legacy(bool shown_before) {
        std::string encoding;
        bool restart = shown_before;
        if (!shown_before && bytes_.size() > GUESS_BYTES) {
            const std::string guess = guess_legacy_encoding(bytes_.substr(0, GUESS_BYTES));
            Decoding decoding = start_decoding(guess, 0, false);
            // The detection of the whole belongs to the stretch after the first screen.
            if (!decode_step(decoding, input_.options.first_stretch_bytes) || !before_stretch(decoding.source_done)) return;
            encoding = detect_legacy_encoding(bytes_, WorkPass(signal_));
            if (signal_.cancelled()) return;
            if (encoding == guess) {
                if (decoding.source_done < decoding.source.size()) decode_to_end(decoding);
                return;
            }
            restart = true;
        } else {
            encoding = detect_legacy_encoding(bytes_, WorkPass(signal_));
            if (signal_.cancelled()) return;
        }
        Decoding decoding = start_decoding(encoding, 0, restart);
        decode_to_end(decoding);
    }

    // Memory for the text of bytes_[offset..] in `encoding`, handed to the GUI thread at once.
    Decoding start_decoding(std::string_view encoding, std::size_t offset, bool restart) {
        Decoding decoding{bytes_.substr(offset), offset, TextStreamDecoder(encoding)};
        decoding.memory = std::make_shared<platform::ReservedMemory>(LEGACY_GROWTH * decoding.source.size() + 16);
        TextPiece piece;
        piece.restart = restart;
        piece.memory = decoding.memory;
        piece.file_done = offset;
        send(std::move(piece));
        return decoding;
    }

    void decode_to_end(Decoding& decoding) {
        std::size_t bytes = decoding.written == 0 ? input_.options.first_stretch_bytes : input_.options.stretch_bytes;
        do {
            if (!decode_step(decoding, bytes)) return;
            bytes = input_.options.stretch_bytes;
        } while (decoding.source_done < decoding.source.size());
    }

    // Decodes the next `bytes` of the source into memory and hands over the lines it completes.
    bool decode_step(Decoding& decoding, std::size_t bytes) {
        if (!before_stretch(decoding.source_offset + decoding.source_done)) return false;
        const std::size_t count = std::min<std::size_t>(bytes, decoding.source.size() - decoding.source_done);
        const bool last = decoding.source_done + count == decoding.source.size();
        decoded_.clear();
        decoding.decoder.decode(decoding.source.substr(decoding.source_done, count), last, decoded_, WorkPass(signal_));
        if (signal_.cancelled() || file_shrank()) return false;
        if (!decoding.memory->commit(decoding.written + decoded_.size())) {
            tell(TextTrouble::OutOfMemory);
            return false;
        }
        std::memcpy(decoding.memory->data() + decoding.written, decoded_.data(), decoded_.size());
        decoding.written += decoded_.size();
        decoding.source_done += count;
        return hand_over_decoded(decoding, last);
    }

    // The lines of the text decoded so far: up to its last line feed (what follows may still
    // go on, or end in a CR whose LF is still to come), or in stretches inside a long line.
    bool hand_over_decoded(Decoding& decoding, bool last) {
        const std::string_view text(decoding.memory->data(), decoding.written);
        while (decoding.indexed < decoding.written) {
            StretchEnd end = stretch_end(text, decoding.indexed, decoding.written, input_.options.stretch_bytes);
            if (end.at == decoding.written && !last) {
                const std::size_t line_feed = text.substr(decoding.indexed).rfind('\n');
                if (line_feed == std::string_view::npos) return true;
                end = StretchEnd{decoding.indexed + line_feed + 1, false};
            }
            TextPiece piece;
            std::vector<char32_t> fresh;
            scan_lines(text, decoding.indexed, end.at, decoding.continues, seen_[0], &fresh, piece.lines);
            piece.end = end.at;
            piece.characters = first_seen(fresh);
            piece.file_done = decoding.source_offset + decoding.source_done;
            decoding.indexed = end.at;
            decoding.continues = end.inside_line;
            if (!send(std::move(piece))) return false;
        }
        return true;
    }

    // ----- handing over -----------------------------------------------------------------

    std::vector<char32_t> first_seen(const std::vector<char32_t>& fresh) {
        std::vector<char32_t> characters;
        for (const char32_t c : fresh)
            if (seen_anywhere_.insert(c)) characters.push_back(c);
        return characters;
    }

    // Hands the piece over, then waits while the GUI thread is far behind; false once the
    // read is to stop.
    bool send(TextPiece piece) {
        if (replaced_ && piece.trouble == TextTrouble::None) {
            piece.trouble = TextTrouble::FileReplaced;
            replaced_ = false;
        }
        lines_sent_ += piece.lines.starts.size();
        hand_over_(std::move(piece));
        while (lines_sent_ - input_.backlog->lines_taken.load(std::memory_order_relaxed) > input_.options.max_waiting_lines) {
            if (signal_.cancelled()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !signal_.cancelled();
    }

    void tell(TextTrouble trouble) {
        TextPiece piece;
        piece.trouble = trouble;
        hand_over_(std::move(piece));
    }

    bool before_stretch(std::uint64_t file_offset) {
        if (input_.options.before_stretch) input_.options.before_stretch(file_offset, signal_);
        return !signal_.cancelled();
    }

    // After each step: a file cut short ends the read (what was scanned since the last check
    // may hold the zeros of lost pages and is dropped); one replaced by another is read on as
    // it was opened, which the mapping still holds, and the next piece says so.
    bool file_shrank() {
        const std::optional<platform::FileStamp> now = platform::file_stamp(input_.path);
        const platform::FileStamp& then = input_.stamp.value_or(platform::FileStamp{});
        const bool same_file = now && now->device == then.device && now->file_id == then.file_id;
        if (input_.mapping->pages_lost() || (same_file && now->size < then.size)) {
            tell(TextTrouble::FileShrank);
            return true;
        }
        if (input_.stamp && !same_file && !told_replaced_) replaced_ = told_replaced_ = true;
        return false;
    }

    const TextReadInput& input_;
    WorkSignal& signal_;
    const HandOver& hand_over_;
    const std::string_view bytes_;
    std::optional<ScanHelpers> helpers_;
    std::vector<CharacterSet> seen_;  // per scanning thread
    CharacterSet seen_anywhere_;      // in any piece handed over
    std::string decoded_;             // scratch of decode_step, reused
    std::uint64_t lines_sent_ = 0;
    bool replaced_ = false;
    bool told_replaced_ = false;
};

}  // namespace

void read_text(const TextReadInput& input, WorkSignal& signal, const std::function<void(TextPiece)>& hand_over) {
    // Nothing may leave the feed's thread: running out of memory ends the read, and the
    // document is told if there is memory left to tell it.
    try {
        TextReader reader(input, signal, hand_over);
        reader.run();
    } catch (const std::bad_alloc&) {
        try {
            TextPiece piece;
            piece.trouble = TextTrouble::OutOfMemory;
            hand_over(std::move(piece));
        } catch (const std::bad_alloc&) {
        }
    }
}

#include "viewer/csv/csv_feed.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "codec/text_decoding.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/csv/csv_parser.h"
#include "viewer/csv/csv_piece_workers.h"
#include "viewer/csv/csv_text_pieces.h"

namespace {

constexpr unsigned MOST_PARSE_THREADS = 4;
constexpr std::size_t MARK_BYTES = 5;  // the longest run of byte-order marks decode_text looks at
// Pieces are never shorter: a cut moves back by 4 bytes at most, so the pieces of a UTF-8 file
// read apart cannot overlap.
constexpr std::size_t SMALLEST_PIECE = 16;

unsigned parse_threads(const CsvFeedOptions& options) {
    if (options.parse_threads > 0) return options.parse_threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, MOST_PARSE_THREADS);
}

// How a pass over the file ended.
struct PassEnd {
    std::optional<CsvEncoding> again_as;  // the file is to be read again from its start, decoded so
};

// One pass over the file from its start, decoding it as `encoding`, a few pieces a step. A
// UTF-8 file's pieces are read by the parse threads too; others are read and decoded here, in
// order, each piece ending where its decoder holds nothing open (see piece_cut).
class Pass {
public:
    Pass(const platform::FileReader& file, const CsvFeedOptions& options, CsvEncoding encoding)
        : file_(file), options_(options), encoding_(std::move(encoding)),
          first_piece_(std::max(options.first_piece_bytes, SMALLEST_PIECE)), piece_(std::max(options.piece_bytes, SMALLEST_PIECE)),
          workers_(file, 2 * std::max(first_piece_, piece_)), most_in_flight_(2 * parse_threads(options) + 2), offset_(encoding_.skip) {}

    // Reads on and hands over what is parsed; the pass's end once it has ended.
    std::optional<PassEnd> step(const CsvFeed::HandOver& hand_over);

private:
    bool read_apart() const { return encoding_.form != CsvEncoding::Form::Legacy; }
    std::optional<PassEnd> step_reading_apart(const CsvFeed::HandOver& hand_over);
    std::optional<PassEnd> step_reading_here(const CsvFeed::HandOver& hand_over);
    std::optional<PassEnd> send_reads_to_parse(const CsvFeed::HandOver& hand_over);
    std::optional<PassEnd> guess_encoding(const CsvFeed::HandOver& hand_over);
    std::optional<PassEnd> hand_over_parsed(std::size_t keep, const CsvFeed::HandOver& hand_over);
    PassEnd finish(std::string problem, const CsvFeed::HandOver& hand_over);

    const platform::FileReader& file_;
    const CsvFeedOptions& options_;
    CsvEncoding encoding_;
    std::size_t first_piece_;
    std::size_t piece_;
    PieceWorkers workers_;
    std::size_t most_in_flight_;  // pieces read and not yet handed over
    CsvAssembler assembler_;
    std::optional<LegacyEncodingDetector> detector_;  // checks a guess made from the file's start against all of it
    CsvParseStart start_;     // of the next piece to parse
    std::uint64_t offset_;    // where the pieces handed to the parse end
    bool first_ = true;       // no piece has been read yet
    // Reading here: what was read after the last cut.
    std::string carry_;
    // Reading apart: where the next read starts, and whether the file's end (or a failed read)
    // has been met.
    std::uint64_t next_read_ = 0;
    bool reads_ended_ = false;
    std::string read_problem_;
};

// The detector's guess from the start of the file; for a file longer than that, the detector
// goes on over the whole file as it is read, to check it.
std::optional<PassEnd> Pass::guess_encoding(const CsvFeed::HandOver& hand_over) {
    const std::size_t sample_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_.size(), GUESS_SAMPLE_BYTES));
    std::string sample(sample_size, '\0');
    auto got = file_.read_at(0, sample.data(), sample.size());
    if (!got) return finish(CSV_READ_CUT_SHORT + got.error(), hand_over);
    sample.resize(got.value());
    encoding_.name = detect_legacy_encoding(sample);
    if (file_.size() > GUESS_SAMPLE_BYTES) detector_.emplace();
    return std::nullopt;
}

// Hands over the parsed pieces that are done, in order, and waits for more while over `keep`
// are still being parsed.
std::optional<PassEnd> Pass::hand_over_parsed(std::size_t keep, const CsvFeed::HandOver& hand_over) {
    while (workers_.parses_in_flight() > 0 && (workers_.parses_in_flight() > keep || workers_.parse_ready())) {
        if (!workers_.parse_ready()) workers_.wait_for_parse();
        ParseResult result = workers_.take_parse();
        if (result.out_of_memory) return finish(platform::out_of_memory_text(), hand_over);
        CsvBatch batch;
        assembler_.add(std::move(result.piece), batch.chunks);
        batch.bytes_read = result.end_offset;
        workers_.give_back(std::move(result.buffer));
        hand_over(std::move(batch));
    }
    return std::nullopt;
}

PassEnd Pass::finish(std::string problem, const CsvFeed::HandOver& hand_over) {
    if (detector_) {
        std::string answer = detector_->finish();
        detector_.reset();
        if (problem.empty() && answer != encoding_.name) return PassEnd{CsvEncoding{CsvEncoding::Form::Legacy, answer, 0}};
    }
    if (problem.empty() && !file_.unchanged()) problem = CSV_FILE_CHANGED;
    CsvBatch batch;
    assembler_.finish(batch.chunks);
    batch.bytes_read = offset_;
    batch.last = true;
    batch.problem = std::move(problem);
    hand_over(std::move(batch));
    return PassEnd{};
}

std::optional<PassEnd> Pass::step(const CsvFeed::HandOver& hand_over) {
    // The first screen's piece is read and parsed on the thread that reads; the rest have
    // threads of their own, started only once it is out of the way.
    if (!first_ && !workers_.started()) workers_.start(parse_threads(options_));
    return read_apart() ? step_reading_apart(hand_over) : step_reading_here(hand_over);
}

// The pieces read, in order, go to be parsed: the quotes each held tell how the next begins.
std::optional<PassEnd> Pass::send_reads_to_parse(const CsvFeed::HandOver& hand_over) {
    while (workers_.read_ready()) {
        ReadResult read = workers_.take_read();
        if (reads_ended_) continue;  // past the file's end: nothing in it counts
        if (read.invalid) return PassEnd{CsvEncoding{CsvEncoding::Form::Legacy, "", 0}};
        if (read.out_of_memory) return finish(platform::out_of_memory_text(), hand_over);
        if (!read.error.empty()) {
            reads_ended_ = true;
            read_problem_ = CSV_READ_CUT_SHORT + read.error;
            continue;
        }
        reads_ended_ = read.at_end;
        offset_ = read.end_offset;
        const std::string_view text = std::string_view(read.buffer).substr(read.begin);
        if (text.empty()) continue;
        const CsvParseStart start = start_;
        start_ = parse_start_after(read.quotes, text.back(), start_);
        workers_.submit(ParseJob{std::move(read.buffer), read.begin, start, read.end_offset});
    }
    return std::nullopt;
}

std::optional<PassEnd> Pass::step_reading_apart(const CsvFeed::HandOver& hand_over) {
    // Reads go out ahead, as many as memory allows; the first screen's alone.
    const std::size_t ahead = workers_.started() ? most_in_flight_ : 1;
    while (!reads_ended_ && workers_.reads_in_flight() + workers_.parses_in_flight() < ahead) {
        if (first_) next_read_ = encoding_.skip;
        const std::size_t want = first_ ? first_piece_ : piece_;
        if (options_.before_read) options_.before_read(next_read_);
        workers_.submit(ReadJob{next_read_, next_read_ + want, encoding_.skip, first_, encoding_.form == CsvEncoding::Form::Utf8
                                                                                          ? PieceCheck::Valid
                                                                                          : PieceCheck::Sanitize});
        next_read_ += want;
        first_ = false;
    }
    if (!workers_.read_ready() && !workers_.parse_ready()) workers_.wait_for_result();
    if (auto end = send_reads_to_parse(hand_over)) return end;
    const bool all_read = reads_ended_ && workers_.reads_in_flight() == 0;
    if (auto end = hand_over_parsed(all_read ? 0 : most_in_flight_, hand_over)) return end;
    if (all_read) return finish(read_problem_, hand_over);
    return std::nullopt;
}

std::optional<PassEnd> Pass::step_reading_here(const CsvFeed::HandOver& hand_over) {
    if (first_ && encoding_.name.empty())
        if (auto failed = guess_encoding(hand_over)) return failed;
    // A piece with no place to cut it grows until it has one: twice the bytes each time.
    const std::size_t want = std::max(first_ ? first_piece_ : piece_, carry_.size());
    // A buffer given back is as large as a piece already: sized up, it is not filled anew.
    std::string piece = workers_.spare_buffer();
    if (piece.size() < carry_.size() + want) piece.resize(carry_.size() + want);
    std::copy(carry_.begin(), carry_.end(), piece.begin());
    if (options_.before_read) options_.before_read(offset_);
    const auto got = file_.read_at(offset_, piece.data() + carry_.size(), want);
    if (!got) {
        if (auto end = hand_over_parsed(0, hand_over)) return end;
        return finish(CSV_READ_CUT_SHORT + got.error(), hand_over);
    }
    piece.resize(carry_.size() + got.value());
    if (detector_) detector_->feed(std::string_view(piece).substr(carry_.size()));
    offset_ += got.value();
    first_ = false;
    const bool at_end = got.value() < want;
    const std::size_t cut = at_end ? piece.size() : piece_cut(encoding_, piece);
    carry_.assign(piece, cut);
    piece.resize(cut);
    if (!piece.empty()) {
        decode_piece(encoding_, piece);
        const CsvParseStart start = start_;
        start_ = parse_start_after(piece, start_);
        workers_.submit(ParseJob{std::move(piece), 0, start, offset_ - carry_.size()});
    }
    if (auto end = hand_over_parsed(at_end ? 0 : most_in_flight_, hand_over)) return end;
    if (at_end) return finish("", hand_over);
    return std::nullopt;
}

}  // namespace

struct CsvRead::State {
    platform::FileReader file;
    CsvFeedOptions options;
    std::unique_ptr<Pass> pass;  // none before the first step
    bool ended = false;
};

CsvRead::CsvRead(platform::FileReader file, CsvFeedOptions options) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    state_->options = std::move(options);
}
CsvRead::~CsvRead() = default;
CsvRead::CsvRead(CsvRead&&) noexcept = default;
CsvRead& CsvRead::operator=(CsvRead&&) noexcept = default;

bool CsvRead::run(const CsvFeed::HandOver& hand_over, const std::function<bool()>& pause, const std::function<bool()>& cancelled) {
    State& state = *state_;
    try {
        if (!state.pass) {
            std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(state.file.size(), MARK_BYTES)), '\0');
            const auto got = state.file.read_at(0, head.data(), head.size());
            state.ended = !got;
            if (!got) hand_over(CsvBatch{false, {}, 0, true, CSV_READ_CUT_SHORT + got.error()});
            head.resize(got ? got.value() : 0);
            if (!state.ended) state.pass = std::make_unique<Pass>(state.file, state.options, encoding_from_marks(head));
        }
        while (!state.ended) {
            if (cancelled()) return false;
            std::optional<PassEnd> end = state.pass->step(hand_over);
            if (end && end->again_as) {
                state.pass.reset();  // its threads end before the next pass begins
                state.pass = std::make_unique<Pass>(state.file, state.options, *end->again_as);
                hand_over(CsvBatch{true, {}, 0, false, ""});
            } else if (end) {
                state.ended = true;
            }
            if (!state.ended && pause()) return false;
        }
    } catch (const std::bad_alloc&) {
        state.pass.reset();
        state.ended = true;
        hand_over(CsvBatch{false, {}, 0, true, platform::out_of_memory_text()});
    }
    return true;
}

std::unique_ptr<CsvFeed> start_csv_feed(CsvRead read) {
    auto shared = std::make_shared<CsvRead>(std::move(read));
    return std::make_unique<CsvFeed>([shared](WorkSignal& signal, const CsvFeed::HandOver& hand_over) {
        shared->run(hand_over, [] { return false; }, [&signal] { return signal.cancelled(); });
    });
}

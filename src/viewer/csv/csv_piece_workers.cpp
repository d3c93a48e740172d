#include "viewer/csv/csv_piece_workers.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "core/utf8.h"
#include "viewer/csv/csv_text_pieces.h"

namespace {

constexpr std::size_t SPARE_BUFFERS = 16;
constexpr std::uint64_t CUT_LOOK_BACK = 4;  // bytes before a point that decide the cut there

// The piece's text as its check wants it: false when it must be valid and is not.
bool check_text(PieceCheck check, std::string& buffer, std::size_t& begin) {
    if (check == PieceCheck::None) return true;
    const std::string_view text = std::string_view(buffer).substr(begin);
    if (utf8::is_valid(text)) return true;
    if (check == PieceCheck::Valid) return false;
    buffer = utf8::sanitize(text);
    begin = 0;
    return true;
}

}  // namespace

PieceWorkers::PieceWorkers(const platform::FileReader& file, std::size_t spare_bytes) : file_(file), spare_bytes_(spare_bytes) {}

void PieceWorkers::start(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // the ones there do the work; with none, the jobs run as they go in
        }
    }
}

PieceWorkers::~PieceWorkers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        reads_.jobs.clear();
        parses_.jobs.clear();
    }
    job_added_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// Reads from 4 bytes before the start (where its cut is decided) to the end; cuts the piece
// at both ends as piece_cut would, so the cut between two pieces is the same seen from either.
ReadResult PieceWorkers::run(ReadJob job) {
    ReadResult result;
    try {
        const std::uint64_t from = job.first ? job.start : std::max(job.text_start, job.start - std::min(job.start, CUT_LOOK_BACK));
        std::string buffer = spare_buffer();
        if (buffer.size() < job.end - from) buffer.resize(static_cast<std::size_t>(job.end - from));
        const auto got = file_.read_at(from, buffer.data(), static_cast<std::size_t>(job.end - from));
        if (!got) {
            result.error = got.error();
            return result;
        }
        const std::size_t size = got.value();
        buffer.resize(size);
        result.at_end = from + size < job.end;
        const auto before_start = static_cast<std::size_t>(job.start - from);
        // A file shorter now than where the piece starts: nothing of it is left.
        result.begin = job.first ? 0 : size < before_start ? size : utf8_piece_cut(std::string_view(buffer).substr(0, before_start));
        const std::size_t end = std::max(result.begin, result.at_end ? size : utf8_piece_cut(buffer));
        buffer.resize(end);
        result.end_offset = from + end;
        result.invalid = !check_text(job.check, buffer, result.begin);
        const std::string_view text = std::string_view(buffer).substr(result.begin);
        result.quotes = count_quotes(text);
        result.buffer = std::move(buffer);
    } catch (const std::bad_alloc&) {
        result = ReadResult{};
        result.out_of_memory = true;
    }
    return result;
}

ParseResult PieceWorkers::run(ParseJob job, CsvParseScratch& scratch) {
    ParseResult result;
    result.end_offset = job.end_offset;
    try {
        result.piece = parse_csv_piece(std::string_view(job.buffer).substr(job.begin), job.start, scratch);
    } catch (const std::bad_alloc&) {
        result.piece = CsvPiece{};
        result.out_of_memory = true;
    }
    result.buffer = std::move(job.buffer);
    return result;
}

void PieceWorkers::submit(ReadJob job) {
    const std::size_t index = reads_.submitted++;
    if (threads_.empty()) {
        ReadResult result = run(job);
        const std::lock_guard<std::mutex> lock(mutex_);
        reads_.done.emplace(index, std::move(result));
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        reads_.jobs.emplace_back(index, job);
    }
    job_added_.notify_one();
}

void PieceWorkers::submit(ParseJob job) {
    const std::size_t index = parses_.submitted++;
    if (threads_.empty()) {
        ParseResult result = run(std::move(job), inline_scratch_);
        const std::lock_guard<std::mutex> lock(mutex_);
        parses_.done.emplace(index, std::move(result));
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        parses_.jobs.emplace_back(index, std::move(job));
    }
    job_added_.notify_one();
}

bool PieceWorkers::read_ready() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reads_.ready();
}

bool PieceWorkers::parse_ready() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return parses_.ready();
}

ReadResult PieceWorkers::take_read() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reads_.take();
}

ParseResult PieceWorkers::take_parse() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return parses_.take();
}

void PieceWorkers::wait_for_result() {
    std::unique_lock<std::mutex> lock(mutex_);
    result_added_.wait(lock, [this] {
        const bool nothing_out = reads_.submitted == reads_.taken && parses_.submitted == parses_.taken;
        return nothing_out || reads_.ready() || parses_.ready();
    });
}

void PieceWorkers::wait_for_parse() {
    std::unique_lock<std::mutex> lock(mutex_);
    result_added_.wait(lock, [this] { return parses_.submitted == parses_.taken || parses_.ready(); });
}

std::string PieceWorkers::spare_buffer() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return std::string();
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void PieceWorkers::give_back(std::string buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // One grown for a very long record would hold its memory for nothing.
    if (spare_.size() < SPARE_BUFFERS && buffer.capacity() <= spare_bytes_) spare_.push_back(std::move(buffer));
}

// Parses go first: the reading thread waits for them to hand rows over, while reads ahead of
// them only fill memory.
void PieceWorkers::work() {
    CsvParseScratch scratch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        job_added_.wait(lock, [this] { return stopping_ || !reads_.jobs.empty() || !parses_.jobs.empty(); });
        if (stopping_) return;
        if (!parses_.jobs.empty()) {
            auto [index, job] = std::move(parses_.jobs.front());
            parses_.jobs.pop_front();
            lock.unlock();
            ParseResult result = run(std::move(job), scratch);
            lock.lock();
            parses_.done.emplace(index, std::move(result));
        } else {
            auto [index, job] = std::move(reads_.jobs.front());
            reads_.jobs.pop_front();
            lock.unlock();
            ReadResult result = run(job);
            lock.lock();
            reads_.done.emplace(index, std::move(result));
        }
        result_added_.notify_all();
    }
}

#pragma once
// Threads that read, check and parse the pieces of a CSV file while the reading thread keeps
// them in order: parsing is most of a load's work, and copying the file out of the system's
// cache the next largest, and pieces are parsed apart (see csv_parser.h), so a few threads
// load a large file in a fraction of the time one would. Two kinds of jobs: a read takes a
// piece of a UTF-8 file from the disk cache, cuts it at character boundaries and counts its
// quotes (which the parse of the next piece needs); a parse parses one. Each job owns its
// buffer; each kind's results come back in the order its jobs went in.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_reader.h"
#include "viewer/csv/csv_parser.h"

// What a piece's UTF-8 must be before it is parsed.
enum class PieceCheck {
    None,      // UTF-8 already (decoded from another encoding)
    Valid,     // parsed only if it is valid UTF-8
    Sanitize,  // ill-formed bytes become U+FFFD first
};

// A piece of a UTF-8 file to read: the bytes from `start` up to `end` (both moved back to a
// character boundary, unless `first`, which starts exactly at `start`). Pieces of at least 5
// bytes never overlap: a cut moves back by 4 bytes at most.
struct ReadJob {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t text_start = 0;  // where the file's text begins (after a mark): no cut looks before it
    bool first = false;
    PieceCheck check = PieceCheck::None;
};

struct ReadResult {
    std::string buffer;  // the piece's text is buffer[begin, buffer.size())
    std::size_t begin = 0;
    std::uint64_t end_offset = 0;  // where the piece's bytes end in the file
    std::size_t quotes = 0;        // quote characters in the piece
    bool at_end = false;           // the file ended in (or before) the piece
    bool invalid = false;          // PieceCheck::Valid failed
    bool out_of_memory = false;
    std::string error;  // the read failed: the OS error text
};

// A piece of UTF-8 text to parse.
struct ParseJob {
    std::string buffer;  // the piece's text is buffer[begin, buffer.size())
    std::size_t begin = 0;
    CsvParseStart start;
    std::uint64_t end_offset = 0;
};

struct ParseResult {
    CsvPiece piece;
    bool out_of_memory = false;
    std::uint64_t end_offset = 0;
    std::string buffer;  // the job's, its memory to be read into again
};

class PieceWorkers {
public:
    // No threads yet: each job runs as it goes in. Buffers given back are kept for reading
    // into again while no larger than `spare_bytes`.
    PieceWorkers(const platform::FileReader& file, std::size_t spare_bytes);
    // Waits for the threads, which finish the job in hand first (a piece takes milliseconds).
    ~PieceWorkers();
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    // Starts up to `threads` threads for the jobs to come (none, if the system has none to
    // give: the jobs then still run as they go in).
    void start(unsigned threads);
    bool started() const { return !threads_.empty(); }

    void submit(ReadJob job);
    void submit(ParseJob job);
    // Jobs of the kind gone in whose results have not been taken.
    std::size_t reads_in_flight() const { return reads_.submitted - reads_.taken; }
    std::size_t parses_in_flight() const { return parses_.submitted - parses_.taken; }
    // The next result of the kind, in order, is there.
    bool read_ready();
    bool parse_ready();
    // The next result of the kind, in order: call only when it is ready.
    ReadResult take_read();
    ParseResult take_parse();
    // Waits until the next read or parse result is there, if any is in flight.
    void wait_for_result();
    // Waits until the next parse result is there, if a parse is in flight.
    void wait_for_parse();

    // A buffer a result gave back, or a new one.
    std::string spare_buffer();
    void give_back(std::string buffer);

private:
    template <class Job, class Result>
    struct Lane {
        std::deque<std::pair<std::size_t, Job>> jobs;
        std::map<std::size_t, Result> done;
        std::size_t submitted = 0;
        std::size_t taken = 0;
        bool ready() const { return done.contains(taken); }
        Result take() {
            auto found = done.find(taken++);
            Result result = std::move(found->second);
            done.erase(found);
            return result;
        }
    };

    ReadResult run(ReadJob job);
    ParseResult run(ParseJob job, CsvParseScratch& scratch);
    void work();

    const platform::FileReader& file_;
    std::mutex mutex_;
    std::condition_variable job_added_;
    std::condition_variable result_added_;
    Lane<ReadJob, ReadResult> reads_;
    Lane<ParseJob, ParseResult> parses_;
    std::vector<std::string> spare_;
    std::size_t spare_bytes_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    CsvParseScratch inline_scratch_;  // for jobs run as they go in
};

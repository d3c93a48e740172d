#pragma once
// A CSV file read on worker threads of the table's own while its first rows are already
// shown: one thread reads the file a piece at a time and decodes it, a few parse the pieces,
// and the records come to the GUI thread in file order, in batches of whole chunks (see
// CsvRecords), as they are finished.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "viewer/background_feed.h"
#include "viewer/csv/csv_records.h"

struct CsvFeedOptions {
    std::size_t first_piece_bytes = 64 * 1024;  // the first piece, which brings the first screen
    std::size_t piece_bytes = 1024 * 1024;      // every later one
    unsigned parse_threads = 0;                 // besides the reading thread; 0: as the machine's cores allow
    // Called on the reading thread before each read, with where it reads (tests hold the read
    // there, or change the file under it).
    std::function<void(std::uint64_t offset)> before_read;
};

// What the read hands over, in order.
struct CsvBatch {
    // The records handed over before were decoded wrongly (a file that is not UTF-8 after all,
    // or whose encoding the detector named differently once it had seen all of it): they go,
    // and the table starts again with the next batches.
    bool restart = false;
    std::vector<std::shared_ptr<const CsvChunk>> chunks;
    std::uint64_t bytes_read = 0;  // of the file, so far
    bool last = false;             // the read has ended
    std::string problem;           // with `last`: why the file was not read to its end as it was opened; empty: it was
};

using CsvFeed = BackgroundFeed<CsvBatch>;

// The read of one CSV file, from its start, pass after pass (see CsvBatch::restart). Begun on
// one thread and moved to another, it goes on where it stopped; never used by two at once.
class CsvRead {
public:
    CsvRead(platform::FileReader file, CsvFeedOptions options);
    ~CsvRead();
    CsvRead(CsvRead&&) noexcept;
    CsvRead& operator=(CsvRead&&) noexcept;

    // Reads on, handing over each batch, until the read has ended (true), or, false: after a
    // hand-over once `pause` says so, or once `cancelled` does.
    bool run(const CsvFeed::HandOver& hand_over, const std::function<bool()>& pause, const std::function<bool()>& cancelled);

private:
    struct State;  // the file, the pass under way and its parse threads
    std::unique_ptr<State> state_;
};

// Goes on with `read` on a worker thread of its own, to its end.
std::unique_ptr<CsvFeed> start_csv_feed(CsvRead read);

#pragma once
// The viewer's side of one PDF engine process (engine_worker.h): starts it when a request
// is first sent, hands it requests, and collects its answers on a reader thread, so the GUI
// thread only ever looks at what has arrived and never waits on the engine. Ending the
// process (a cancel, an overrun) is always possible and immediate; the next request starts
// a fresh one, which knows no document until it is sent Open again.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "platform/child_process.h"
#include "viewer/pdf/engine_protocol.h"

// One thing the engine process did: sent a frame, or ended (crashed, was ended, or sent
// something malformed, which ends it).
struct EngineEvent {
    bool ended = false;  // the process has ended; no frame
    EngineFrame frame;
};

// Payload bytes of the engine's messages that may wait to be taken in: past it the reader stops
// reading and the engine waits to send, so a tool's output that comes faster than it is written
// never piles up in the viewer's memory. One message is read whole, however large.
inline constexpr std::size_t ENGINE_QUEUE_BYTES = std::size_t{32} << 20;

class EngineClient {
public:
    EngineClient() = default;
    ~EngineClient();
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    // Sends one request frame, first starting the process when none runs. Fails when the
    // process cannot be started or is gone.
    Status send(const std::vector<std::uint8_t>& frame);

    // The next event if one has arrived; never blocks.
    std::optional<EngineEvent> poll();

    // The next event, waiting up to `seconds` for it (for work off the GUI thread).
    std::optional<EngineEvent> wait(double seconds);

    // Ends the process at once and forgets what it had not yet sent. Nothing happens when none runs.
    void stop();

    // Kills the process as a crash would end it: its end still arrives as an event.
    void kill_process() {
        if (child_) child_->end();
    }

    // Whether a process runs (it may have ended without its end being polled yet).
    bool running() const { return child_ != nullptr; }

    // Payload bytes of the messages that have arrived and not been taken yet.
    std::size_t queued_bytes() const;

    // Process starts so far: each one after the first followed an end.
    int starts() const { return starts_; }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable arrived;
        std::condition_variable room;  // the events waiting went below the bound, or the client stops
        std::deque<EngineEvent> events;
        std::size_t bytes = 0;  // payload bytes of `events`
        bool closing = false;
    };
    Status start();
    static void read_frames(platform::ChildProcess* child, std::shared_ptr<Queue> queue);

    std::unique_ptr<platform::ChildProcess> child_;
    std::shared_ptr<Queue> queue_;
    std::thread reader_;
    int starts_ = 0;
};

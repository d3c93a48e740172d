/*
 * Runs the PDF engine as a child process of this same executable and exchanges frames with it. The
 * first send starts the child, and a reader thread moves its replies into a queue bounded by
 * payload bytes, from which poll and wait take them. Taking the ended event tears everything down,
 * so a later send starts afresh.
 */
#include "viewer/pdf/engine_client.h"

#include <chrono>

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/engine_worker.h"

EngineClient::~EngineClient() { stop(); }

Status EngineClient::start() {
    const std::optional<std::filesystem::path> program = platform::executable_path();
    if (!program) return Status::failure(PDF_ENGINE_START_FAILED);
    const std::uint64_t limit = platform::ADDRESS_SPACE_LIMITS_WORK ? PDF_ENGINE_MEMORY_LIMIT : 0;
    auto started = platform::start_child_process(*program, PDF_ENGINE_ROLE_ENTRY, limit);
    if (!started) return Status::failure(PDF_ENGINE_START_FAILED + (": " + started.error()));
    child_ = std::make_unique<platform::ChildProcess>(std::move(started.value()));
    queue_ = std::make_shared<Queue>();
    reader_ = std::thread(&EngineClient::read_frames, child_.get(), queue_);
    ++starts_;
    return success();
}

void EngineClient::read_frames(platform::ChildProcess* child, std::shared_ptr<Queue> queue) {
    for (;;) {
        {
            std::unique_lock lock(queue->mutex);
            // The bound is tested before the read, so one frame of any size may overshoot it: at
            // one byte below the limit, another whole frame is still read.
            queue->room.wait(lock, [&] { return queue->bytes < ENGINE_QUEUE_BYTES || queue->closing; });
            if (queue->closing) return;
        }
        // Read without the lock, so a silent child doesn't block poll or queued_bytes.
        auto frame = read_engine_frame([child](void* buffer, std::size_t size) { return child->read_some(buffer, size); });
        // A read error and an end of stream both become one last event without a payload.
        const bool ended = !frame || !frame.value();
        {
            const std::lock_guard lock(queue->mutex);
            queue->events.emplace_back();
            queue->events.back().ended = ended;
            if (!ended) {
                queue->bytes += frame.value()->payload.size();
                queue->events.back().frame = std::move(*frame.value());
            }
        }
        queue->arrived.notify_one();
        if (ended) return;
    }
}

Status EngineClient::send(const std::vector<std::uint8_t>& frame) {
    if (!child_) {
        if (Status started = start(); !started) return started;
    }
    // A dead child stays in child_ until wait takes its ended event; until then no new one is
    // started.
    return child_->write_all(frame.data(), frame.size());
}

std::optional<EngineEvent> EngineClient::poll() { return wait(0.0); }

std::optional<EngineEvent> EngineClient::wait(double seconds) {
    if (!queue_) return std::nullopt;
    std::unique_lock lock(queue_->mutex);
    if (seconds > 0.0)
        queue_->arrived.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !queue_->events.empty(); });
    if (queue_->events.empty()) return std::nullopt;
    EngineEvent event = std::move(queue_->events.front());
    queue_->events.pop_front();
    queue_->bytes -= event.frame.payload.size();
    const bool ended = event.ended;
    // stop locks this same mutex and then drops the queue, so the lock must be released first.
    lock.unlock();
    queue_->room.notify_one();
    // The process is gone: reap it, so the next request starts a fresh one.
    if (ended) stop();
    return event;
}

std::size_t EngineClient::queued_bytes() const {
    if (!queue_) return 0;
    const std::lock_guard lock(queue_->mutex);
    return queue_->bytes;
}

void EngineClient::stop() {
    if (!child_) return;
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->closing = true;
    }
    queue_->room.notify_one();
    child_->end();
    // The reader uses a raw pointer to the child, so it must finish before child_ is reset. Events
    // still queued are discarded.
    if (reader_.joinable()) reader_.join();
    child_.reset();
    queue_.reset();
}

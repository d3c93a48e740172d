#pragma once
// A PDF tool (compression, split) run by an engine process of its own, so the document's
// pages keep coming while it works: the run opens the document there, asks for the tool,
// and takes in the progress and the bytes of the new files as they come. The files
// themselves are written here, by the viewer, so ending the process (a cancel, an overrun,
// a crash) never leaves one behind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "viewer/pdf/engine_client.h"
#include "viewer/tool_outcome.h"
#include "viewer/tool_work.h"

// How long the engine may take to open the document for a tool.
inline constexpr double PDF_TOOL_OPEN_SECONDS = 20.0;

// How long the engine may go without a word (a page, a piece of output) during a tool.
inline constexpr double PDF_TOOL_SILENCE_SECONDS = 15.0;

// The most output one slice writes: what the engine sends arrives in large pieces, and a
// file write of several megabytes alone can take a frame's whole time on a busy machine.
inline constexpr std::size_t PDF_TOOL_WRITE_SLICE_BYTES = std::size_t{1} << 20;

class PdfToolRun : public ToolWork {
public:
    ~PdfToolRun() override;
    PdfToolRun(const PdfToolRun&) = delete;
    PdfToolRun& operator=(const PdfToolRun&) = delete;

    // Takes in what the engine sent, and writes it out a slice (PDF_TOOL_WRITE_SLICE_BYTES) at a
    // time, for about `seconds` at most: at least one slice or one message, then no more once
    // the time is up, however much waits. The outcome once the tool has ended (then the run is
    // over), none while it goes on.
    std::optional<ToolOutcome> step(double seconds) override;

    // Pages done out of the page count, as the engine last said (0 of 0 before it starts).
    WorkProgress progress() const override;
    std::size_t pages_done() const { return pages_done_; }
    std::size_t page_count() const { return page_count_; }

    // Ends the engine and removes what this run wrote.
    void cancel() override;

protected:
    // Opens `path` (showing `pages` pages) in a fresh engine and sends `request`; a failure
    // ends the run at its first step. `what` names the run in its progress.
    PdfToolRun(const std::filesystem::path& path, std::size_t pages, std::vector<std::uint8_t> request, std::string what);

    // The next bytes of the file being written. The error is the whole failure text.
    virtual Status take_output(std::span<const std::uint8_t> bytes) = 0;
    // The file of page `page` is whole (split).
    virtual Status end_output(std::uint32_t page) = 0;
    // The engine has finished: the outcome, files kept.
    virtual ToolOutcome finish() = 0;
    // Removes everything this run wrote (a cancel).
    virtual void discard() = 0;
    // Removes what is half written (a failure); files already whole stay.
    virtual void abandon() = 0;

    // Ends the run with `outcome` (for a failure found before the engine was asked).
    void fail_early(std::string failure) { early_failure_ = std::move(failure); }

private:
    std::optional<ToolOutcome> take(EngineEvent event);
    std::optional<ToolOutcome> failed(std::string text);
    Status write_output_slice();

    EngineClient client_;
    std::string what_;
    bool finished_ = false;
    std::optional<std::string> early_failure_;
    bool opened_ = false;
    std::size_t pages_done_ = 0;
    std::size_t page_count_ = 0;
    double silent_until_ = 0.0;
    std::vector<std::uint8_t> output_;  // output received and not yet written from output_at_ on
    std::size_t output_at_ = 0;
};

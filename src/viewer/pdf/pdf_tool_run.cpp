/*
 * Drives one PDF tool in a separate engine process and turns what it sends into files through the
 * derived class's hooks. The constructor queues the document and then the request, and repeated
 * step() calls do the rest. Each turn of its loop either writes a slice of output already received
 * or waits for one event, which take() sorts by type. Failures met in step() pass through
 * failed(), which stops the engine before the derived class cleans up.
 */
#include "viewer/pdf/pdf_tool_run.h"

#include <algorithm>
#include <chrono>

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/pdf/pdf_engine.h"

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Failures are only recorded here: virtual calls made in this constructor would not reach the
// derived class, so step() reports them and has abandon() called.
PdfToolRun::PdfToolRun(const std::filesystem::path& path, std::size_t pages, std::vector<std::uint8_t> request, std::string what)
    : what_(std::move(what)) {
    const std::optional<std::string> utf8 = platform::native_to_utf8(path.native());
    if (!utf8) {
        early_failure_ = INVALID_PATH_CHARACTERS;
        return;
    }
    if (Status sent = client_.send(FrameWriter(EngineMessage::Open).text(*utf8).u32(static_cast<std::uint32_t>(pages)).finish()); !sent) {
        early_failure_ = sent.error();
        return;
    }
    if (Status sent = client_.send(request); !sent) early_failure_ = sent.error();
    silent_until_ = steady_seconds() + PDF_TOOL_OPEN_SECONDS;
}

// A run destroyed before its end leaves nothing behind, as a cancel.
PdfToolRun::~PdfToolRun() = default;

WorkProgress PdfToolRun::progress() const { return WorkProgress{what_, pages_done_, page_count_, WorkUnit::Pages}; }

std::optional<ToolOutcome> PdfToolRun::step(double seconds) {
    if (early_failure_) return failed(*early_failure_);
    const StepDeadline deadline(seconds);
    for (;;) {
        // Received bytes go out before another event is read, so end_output() runs only after
        // take_output() has had the whole page.
        if (output_at_ < output_.size()) {
            if (Status written = write_output_slice(); !written) return failed(written.error());
        } else {
            const double now = steady_seconds();
            if (now > silent_until_) return failed(PDF_TOOL_TIME_TEXT);
            // The wait ends at whichever comes first, the step's own time or the engine's silence
            // limit.
            std::optional<EngineEvent> event = client_.wait(std::min(deadline.left(), silent_until_ - now));
            if (event) {
                // Any event renews the limit, so the longer opening allowance applies only until
                // the first one.
                silent_until_ = steady_seconds() + PDF_TOOL_SILENCE_SECONDS;
                if (std::optional<ToolOutcome> outcome = take(std::move(*event))) return outcome;
            }
        }
        // What has arrived meanwhile waits for the next step: the window draws first.
        if (deadline.passed()) return std::nullopt;
    }
}

// A 2.5 MiB message leaves in slices of 1, 1 and 0.5 MiB, one for each turn of step()'s loop.
Status PdfToolRun::write_output_slice() {
    const std::size_t size = std::min(output_.size() - output_at_, PDF_TOOL_WRITE_SLICE_BYTES);
    const Status written = take_output(std::span<const std::uint8_t>(output_).subspan(output_at_, size));
    output_at_ += size;
    silent_until_ = steady_seconds() + PDF_TOOL_SILENCE_SECONDS;  // writing is not waiting on the engine
    if (output_at_ == output_.size()) {
        output_.clear();
        output_at_ = 0;
    }
    return written;
}

std::optional<ToolOutcome> PdfToolRun::take(EngineEvent event) {
    // An engine that ends before ToolDone has been taken in counts as crashed.
    if (event.ended) return failed(PDF_ENGINE_CRASHED);
    FrameReader reader(event.frame.payload);
    switch (event.frame.type) {
        case EngineMessage::Opened:
            opened_ = true;
            return std::nullopt;
        case EngineMessage::Sizes: return std::nullopt;  // the engine's idle work; a tool needs none
        case EngineMessage::Failed: {
            const std::int32_t code = reader.i32();
            std::string text = reader.text();
            if (code == FPDF_ERR_PASSWORD) return failed(PDF_PASSWORD_MESSAGE);
            // Before Opened, the engine's text gets the load failure prefix, unless the engine
            // itself is missing; afterwards it stands alone.
            return failed(opened_ || code == ENGINE_MISSING ? std::move(text) : PDF_LOAD_FAILED + text);
        }
        case EngineMessage::Progress:
            pages_done_ = reader.u32();
            page_count_ = reader.u32();
            return std::nullopt;
        case EngineMessage::OutputBytes:
            // Written a slice at a time, before anything sent after it is taken in.
            output_ = std::move(event.frame.payload);
            output_at_ = 0;
            return std::nullopt;
        case EngineMessage::OutputEnd: {
            const std::uint32_t page = reader.u32();
            if (!reader.ok()) return failed(PDF_ENGINE_CRASHED);
            if (Status ended = end_output(page); !ended) return failed(ended.error());
            // Pages count from zero here: the end of page 4 makes five done.
            pages_done_ = page + 1;
            return std::nullopt;
        }
        case EngineMessage::ToolDone: {
            client_.stop();
            pages_done_ = page_count_;
            return run_tool([&] { return finish(); });
        }
        default: return failed(PDF_ENGINE_CRASHED);
    }
}

// Takes the text by value because step() passes early_failure_, which is reset here.
std::optional<ToolOutcome> PdfToolRun::failed(std::string text) {
    client_.stop();
    output_.clear();
    abandon();
    early_failure_.reset();
    return tool_failure(std::move(text));
}

// Unlike failed(), this also removes files that are already whole.
void PdfToolRun::cancel() {
    client_.stop();
    discard();
}


#include "viewer/pdf/pdf_compression.h"

#include "core/texts.h"
#include "platform/platform.h"
#include "viewer/compression_output.h"
#include "viewer/pdf/engine_protocol.h"

namespace {

class CompressionRun final : public PdfToolRun {
public:
    // The request carries the view's rotation, then the page count.
    explicit CompressionRun(const PdfDoc& document)
        : PdfToolRun(document.path, document.page_count(), FrameWriter(EngineMessage::Compress).u16(document.rotation).u32(static_cast<std::uint32_t>(document.page_count())).finish(),
                     COMPRESSING_PROGRESS),
          // Judged against the source as it is on disk now; the size recorded at load may be stale.
          source_size_(platform::file_size(document.path).value_or(0)) {
        auto output = PendingOutput::create(compressed_output_path(document.path, "pdf"));
        if (!output) {
            // `output_` stays empty on this path, which is why take_output and finish test it
            // first.
            fail_early(PDF_SAVE_FAILED + output.error());
            return;
        }
        output_.emplace(std::move(output.value()));
    }

private:
    // A copy that has grown as large as the source will not be kept: the rest is only counted,
    // so a page-image copy many times the source's size never fills the disk, nor takes long
    // to remove.
    Status take_output(std::span<const std::uint8_t> bytes) override {
        if (!output_) return Status::failure(PDF_SAVE_FAILED);
        received_ += bytes.size();
        if (received_ - bytes.size() >= source_size_) return success();
        if (Status written = output_->file().write(bytes.data(), bytes.size()); !written)
            return Status::failure(PDF_SAVE_FAILED + written.error());
        return success();
    }
    Status end_output(std::uint32_t) override { return success(); }
    ToolOutcome finish() override {
        if (!output_) return tool_failure(PDF_SAVE_FAILED);
        ToolOutcome outcome = received_ > source_size_ ? not_smaller_outcome(source_size_, received_)
                                                       : finish_compression(*output_, source_size_);
        output_.reset();
        return outcome;
    }
    void discard() override { output_.reset(); }
    void abandon() override { output_.reset(); }

    std::uint64_t source_size_ = 0;
    std::uint64_t received_ = 0;  // bytes of the copy the engine sent
    std::optional<PendingOutput> output_;
};

}  // namespace

std::unique_ptr<ToolWork> start_pdf_compression(const PdfDoc& document) { return std::make_unique<CompressionRun>(document); }

ToolOutcome compress_pdf(const PdfDoc& document) { return run_tool_work(*start_pdf_compression(document)); }

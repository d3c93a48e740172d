#pragma once
// What the viewer and its PDF engine process say to each other over the child's standard
// input and output. Each message is a frame: its length (4 bytes, little-endian, counting
// the type byte and the payload), its type, its payload. The viewer treats everything the
// engine sends as untrusted: a malformed frame ends the child, never the viewer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/pixel_image.h"
#include "core/result.h"

enum class EngineMessage : std::uint8_t {
    // The viewer's requests. The engine answers each in order.
    Open = 1,      // path (UTF-8), most pages u32: the document later requests refer to
    Render = 2,    // page u32, most bitmap bytes u64: Rendered, PageStopped or PageFailed
    Compress = 3,  // rotation u16, pages u32: Progress per page, OutputBytes, then ToolDone or Failed
    Split = 4,     // rotation u16, pages u32: per page Progress, OutputBytes and OutputEnd; then ToolDone or Failed
    Text = 5,      // page u32: PageText (empty when the page or its text cannot be read)

    // The engine's answers.
    Opened = 64,       // pages in the file u32, pages u32; their sizes follow in Sizes frames
    Sizes = 73,        // first page u32, count u32, per page width f32 and height f32 (points), then a
                       // text: empty, or why the page after these has no size (the document ends there)
    Failed = 65,       // engine error code i32 (1-6; 0: none; ENGINE_MISSING), text
    Rendered = 66,     // width * height premultiplied RGBA pixels, then page u32, width u32, height u32: the
                       // numbers last, so the pixels stay in the buffer they were read into
    PageStopped = 67,  // page u32, PageStop u8, width u32, height u32 (the size it would have had)
    PageFailed = 68,   // page u32, text
    Progress = 69,     // done u32, total u32
    OutputBytes = 70,  // the next bytes of the file being written
    OutputEnd = 71,    // page u32: the file of that page is whole (split)
    ToolDone = 72,     // the tool has finished; its file (compression) is whole
    PageText = 74,     // a page's text and its characters' boxes (pdf_page_text.h)
};

// The Failed code when the engine library itself could not be loaded: the text is then the
// whole not-found message.
inline constexpr std::int32_t ENGINE_MISSING = -1;

// Why a page was not rendered.
enum class PageStop : std::uint8_t { Time = 1, Memory = 2 };

// The largest frame either side accepts: a page's pixels within the viewer's page bound and
// some room for the numbers around them.
inline constexpr std::uint32_t MAX_ENGINE_FRAME_BYTES = (256u << 20) + 4096u;

struct EngineFrame {
    EngineMessage type{};
    std::vector<std::uint8_t> payload;
};

// A frame's length and type, the bytes before its payload.
inline constexpr std::size_t FRAME_HEAD_BYTES = 5;
std::array<std::uint8_t, FRAME_HEAD_BYTES> frame_head(EngineMessage type, std::size_t payload_bytes);

// The numbers after the pixels of a Rendered frame.
inline constexpr std::size_t RENDERED_FIELDS_BYTES = 12;

// A Rendered frame taken apart. The pixels are the frame's own payload buffer, cut to size:
// a page of hundreds of megabytes is handed on without a byte copied.
struct RenderedFrame {
    std::uint32_t page = 0;
    PixelImage image;  // premultiplied
};

// None when the frame is not a Rendered frame whose payload is exactly width * height * 4
// pixel bytes and its numbers.
std::optional<RenderedFrame> take_rendered_frame(EngineFrame&& frame);

// Builds one frame.
class FrameWriter {
public:
    explicit FrameWriter(EngineMessage type);
    FrameWriter& u8(std::uint8_t value);
    FrameWriter& u16(std::uint16_t value);
    FrameWriter& u32(std::uint32_t value);
    FrameWriter& u64(std::uint64_t value);
    FrameWriter& i32(std::int32_t value);
    FrameWriter& f32(float value);
    FrameWriter& text(std::string_view value);  // length u32, then the bytes
    FrameWriter& bytes(std::span<const std::uint8_t> value);  // the rest of the frame: no length
    // The frame with its length filled in.
    std::vector<std::uint8_t> finish();

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads a payload field by field. A read past the end yields zeros and marks the reader
// failed, so a handler reads every field and checks ok() once.
class FrameReader {
public:
    explicit FrameReader(std::span<const std::uint8_t> payload) : rest_(payload) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int32_t i32();
    float f32();
    std::string text();
    std::span<const std::uint8_t> rest();  // what is left, all of it
    bool ok() const { return ok_; }
    bool at_end() const { return rest_.empty(); }

private:
    std::span<const std::uint8_t> take(std::size_t size);
    std::span<const std::uint8_t> rest_;
    bool ok_ = true;
};

// Reads one whole frame through `read_some` (a callable taking a buffer and a size and
// returning Result<std::size_t>, 0 at the end): none at a clean end before a frame; a
// failure for an end inside a frame, a frame longer than MAX_ENGINE_FRAME_BYTES or an empty one.
template <class ReadSome>
Result<std::optional<EngineFrame>> read_engine_frame(ReadSome&& read_some) {
    using Read = Result<std::optional<EngineFrame>>;
    const auto read_all = [&](std::uint8_t* into, std::size_t size, bool at_start) -> Result<bool> {
        std::size_t got = 0;
        while (got < size) {
            auto some = read_some(into + got, size - got);
            if (!some) return Result<bool>::failure(some.error());
            if (some.value() == 0) {
                if (at_start && got == 0) return false;
                return Result<bool>::failure("the engine's message ended early");
            }
            got += some.value();
        }
        return true;
    };
    std::uint8_t head[FRAME_HEAD_BYTES];
    auto started = read_all(head, 4, true);
    if (!started) return Read::failure(started.error());
    if (!started.value()) return std::optional<EngineFrame>();
    const std::uint32_t length = static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
                                 static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    if (length == 0 || length > MAX_ENGINE_FRAME_BYTES) return Read::failure("the engine sent a message of a wrong length");
    auto typed = read_all(head + 4, 1, false);
    if (!typed) return Read::failure(typed.error());
    // The payload is read straight into the buffer it is handed on in.
    EngineFrame frame{static_cast<EngineMessage>(head[4]), std::vector<std::uint8_t>(length - 1)};
    auto whole = read_all(frame.payload.data(), frame.payload.size(), false);
    if (!whole) return Read::failure(whole.error());
    return std::optional<EngineFrame>(std::move(frame));
}

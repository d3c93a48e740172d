#include "viewer/pdf/engine_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// A Rendered frame as the engine sends it: head, pixels, then the numbers.
std::vector<std::uint8_t> rendered_bytes(std::uint32_t page, std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::uint8_t>& pixels) {
    const std::vector<std::uint8_t> numbers = FrameWriter(EngineMessage::Rendered).u32(page).u32(width).u32(height).finish();
    std::vector<std::uint8_t> bytes;
    const auto head = frame_head(EngineMessage::Rendered, pixels.size() + numbers.size() - FRAME_HEAD_BYTES);
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    bytes.insert(bytes.end(), numbers.begin() + FRAME_HEAD_BYTES, numbers.end());
    return bytes;
}

// Reads frames from `bytes`, at most `piece` bytes a read, as a socket hands them over.
struct PieceReader {
    std::span<const std::uint8_t> bytes;
    std::size_t piece;
    Result<std::size_t> operator()(void* into, std::size_t size) {
        const std::size_t count = std::min({size, piece, bytes.size()});
        std::memcpy(into, bytes.data(), count);
        bytes = bytes.subspan(count);
        return count;
    }
};

}  // namespace

// A page's pixels come through the reader and out of take_rendered_frame in the buffer they
// were read into: the GUI thread that takes the frame copies none of them.
TEST(EngineProtocol, ARenderedPageKeepsTheBufferItWasReadInto) {
    std::vector<std::uint8_t> pixels(3 * 2 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> bytes = rendered_bytes(41, 3, 2, pixels);
    PieceReader reader{bytes, 5};
    auto frame = read_engine_frame(reader);
    ASSERT_TRUE(frame && frame.value());
    EXPECT_EQ(frame.value()->type, EngineMessage::Rendered);
    const std::uint8_t* buffer = frame.value()->payload.data();

    std::optional<RenderedFrame> rendered = take_rendered_frame(std::move(*frame.value()));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->page, 41u);
    EXPECT_EQ(rendered->image.width, 3u);
    EXPECT_EQ(rendered->image.height, 2u);
    EXPECT_EQ(rendered->image.pixels, pixels);
    EXPECT_EQ(rendered->image.pixels.data(), buffer) << "the pixels were moved, not copied";
    EXPECT_TRUE(rendered->image.premultiplied);

    auto after = read_engine_frame(reader);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after.value()) << "a clean end after the frame";
}

// Whatever the engine claims, a Rendered frame whose numbers do not match its pixels is refused.
TEST(EngineProtocol, ARenderedFrameThatDoesNotAddUpIsRefused) {
    struct Case {
        const char* what;
        EngineMessage type;
        std::uint32_t width, height;
        std::size_t pixel_bytes;
        bool taken;
    };
    const Case CASES[] = {
        {"a page of the right size", EngineMessage::Rendered, 4, 3, 48, true},
        {"a pixel short", EngineMessage::Rendered, 4, 3, 44, false},
        {"a pixel over", EngineMessage::Rendered, 4, 3, 52, false},
        {"no pixels for a page", EngineMessage::Rendered, 4, 3, 0, false},
        // 2^31 x 2^31 pixels of 4 bytes wrap to 0 bytes in 64 bits.
        {"sizes whose byte count wraps to the bytes sent", EngineMessage::Rendered, 0x80000000u, 0x80000000u, 0, false},
        {"another message", EngineMessage::PageFailed, 4, 3, 48, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        EngineFrame frame{c.type, std::vector<std::uint8_t>(c.pixel_bytes, 0x55)};
        const std::vector<std::uint8_t> numbers = FrameWriter(c.type).u32(0).u32(c.width).u32(c.height).finish();
        frame.payload.insert(frame.payload.end(), numbers.begin() + FRAME_HEAD_BYTES, numbers.end());
        EXPECT_EQ(take_rendered_frame(std::move(frame)).has_value(), c.taken);
    }
    EXPECT_FALSE(take_rendered_frame(EngineFrame{EngineMessage::Rendered, std::vector<std::uint8_t>(11)}))
        << "too short for its numbers";
}

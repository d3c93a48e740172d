// One decoder on arbitrary bytes; FUZZ_DECODER names which. A failure must come back as an
// error value; crashes, leaks, hangs and undefined behaviour are the findings.

#include <cstddef>
#include <cstdint>

#include "codec/image_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    const auto decoded = FUZZ_DECODER(source);
    if (decoded.ok()) {
        const PixelImage& image = decoded.value();
        if (image.pixels.size() != std::size_t{image.width} * image.height * 4) __builtin_trap();
    }
    return 0;
}

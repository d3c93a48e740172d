/*
 * Times one compress_image call by wall clock, prints the outcome as JSON and turns its ok flag
 * into the exit status.
 */
#include "bench/bench_image.h"


#include <chrono>
#include <cstdio>
#include <string>

#include "bench/measure.h"
#include "platform/platform.h"
#include "viewer/img/image_compression.h"

namespace bench {

int run_compress(const std::filesystem::path& path, std::uint16_t rotation) {
    // Read before the timed call, so the lookup is not counted and the size is the one before
    // compression. A size that cannot be read is reported as 0.
    const std::uint64_t source_size = platform::file_size(path).value_or(0);
    const auto started = std::chrono::steady_clock::now();
    const ToolOutcome outcome = compress_image(path, rotation);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("{\"ok\":%s,\"message\":%s,\"source_size\":%llu,\"compress_ms\":%.3f,\"peak_memory_kib\":%ld}\n",
                outcome.ok ? "true" : "false", json_string(outcome.message).c_str(), static_cast<unsigned long long>(source_size), wall * 1e3,
                peak_memory_kib());
    return outcome.ok ? 0 : 1;
}

}  // namespace bench

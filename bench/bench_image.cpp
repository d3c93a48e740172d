#include "bench/bench_image.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "viewer/img/image_compression.h"

namespace bench {

int run_compress(const std::filesystem::path& path, std::uint16_t rotation) {
    const std::uint64_t source_size = platform::file_size(path).value_or(0);
    const auto started = std::chrono::steady_clock::now();
    const ToolOutcome outcome = compress_image(path, source_size, rotation);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::string message;
    for (const char c : outcome.message) {
        if (c == '"' || c == '\\') message += '\\';
        message += c;
    }
    std::printf("{\"ok\":%s,\"message\":\"%s\",\"source_size\":%llu,\"compress_ms\":%.3f,\"peak_memory_kib\":%ld}\n",
                outcome.ok ? "true" : "false", message.c_str(), static_cast<unsigned long long>(source_size), wall * 1e3,
                usage.ru_maxrss);
    return outcome.ok ? 0 : 1;
}

}  // namespace bench

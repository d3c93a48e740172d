// Stand-in for an external program in the launch tests. Writes how it was started to the
// file named by BRISKLET_RECORD_ARGS_OUT: its process id, its current directory, then argv
// from argv[0] on, each field followed by a NUL byte. The record is written under a
// temporary name and renamed, so a reader never sees half of it. With
// BRISKLET_RECORD_ARGS_LINGER_MS set, it stays alive that long after writing.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "process_id.h"

namespace {

// The first argument as UTF-8 from the program's own reading of the command line: on Windows
// the C runtime's argv passes through the ANSI code page and loses what it cannot hold. Bytes
// that are not UTF-8 (POSIX) are kept as they came.
std::string first_argument(int argc, char** argv) {
    const std::optional<std::filesystem::path> path = platform::initial_path_from_command_line(argc, argv);
    if (!path) return argv[1];
    return platform::native_to_utf8(path->native()).value_or(argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = std::getenv("BRISKLET_RECORD_ARGS_OUT");
    if (out == nullptr) return 2;
    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();

    const std::string temporary = std::string(out) + ".part";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << test_process_id() << '\0' << cwd << '\0';
        for (int i = 0; i < argc; ++i) file << (i == 1 ? first_argument(argc, argv) : std::string(argv[i])) << '\0';
        if (!file) return 3;
    }
    std::filesystem::rename(temporary, out, error);
    if (error) return 4;

    if (const char* linger = std::getenv("BRISKLET_RECORD_ARGS_LINGER_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(linger)));
    return 0;
}

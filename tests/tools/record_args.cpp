// Stand-in for an external program in the launch tests. Writes how it was started to the
// file named by BRISKLET_RECORD_ARGS_OUT: its process id, its current directory, then argv
// from argv[0] on, each field followed by a NUL byte. The record is written under a
// temporary name and renamed, so a reader never sees half of it. With
// BRISKLET_RECORD_ARGS_LINGER_MS set, it stays alive that long after writing.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* out = std::getenv("BRISKLET_RECORD_ARGS_OUT");
    if (out == nullptr) return 2;
    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();

    const std::string temporary = std::string(out) + ".part";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << ::getpid() << '\0' << cwd << '\0';
        for (int i = 0; i < argc; ++i) file << argv[i] << '\0';
        if (!file) return 3;
    }
    std::filesystem::rename(temporary, out, error);
    if (error) return 4;

    if (const char* linger = std::getenv("BRISKLET_RECORD_ARGS_LINGER_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(linger)) * 1000);
    return 0;
}

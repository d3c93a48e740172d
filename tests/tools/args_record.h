#pragma once
// Reading what tools/record_args wrote: its process id, current directory and argv.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ArgsRecord {
    int pid = 0;
    std::string cwd;
    std::vector<std::string> argv;
};

// Waits up to ten seconds for the record at `path` to appear; none when it did not.
inline std::optional<ArgsRecord> wait_for_args_record(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    ArgsRecord record;
    std::string field;
    std::getline(file, field, '\0');
    record.pid = std::stoi(field);
    std::getline(file, record.cwd, '\0');
    while (std::getline(file, field, '\0')) record.argv.push_back(field);
    return record;
}

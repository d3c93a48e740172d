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

// The record at `path` once it can be read whole, or none.
inline std::optional<ArgsRecord> read_args_record(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    ArgsRecord record;
    std::string field;
    if (!std::getline(file, field, '\0') || field.empty()) return std::nullopt;
    record.pid = std::stoi(field);
    std::getline(file, record.cwd, '\0');
    while (std::getline(file, field, '\0')) record.argv.push_back(field);
    return record;
}

// Waits up to ten seconds for the record at `path`; none when it did not come. A file that is
// there but cannot be opened yet (Windows: an earlier one still being deleted, or the rename
// still settling) is waited for as well.
inline std::optional<ArgsRecord> wait_for_args_record(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path))
            if (auto record = read_args_record(path)) return record;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

#pragma once
// Run-time loading of a shared library (dlopen on POSIX, LoadLibraryExW on Windows).

#include <filesystem>
#include <string>

#include "core/result.h"

namespace platform {

// Owns one loaded library; unloads it when destroyed. Move-only.
class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary() { unload(); }

    // `path` with a folder part is loaded from exactly there; a bare file name goes through
    // the system's library search, which on Windows leaves out the current directory and PATH.
    // The error is the loader's own text.
    static Result<SharedLibrary> open(const std::filesystem::path& path);

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

    bool loaded() const { return handle_ != nullptr; }
    void unload();

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

inline SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

}  // namespace platform

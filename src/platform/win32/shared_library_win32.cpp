#include <windows.h>

#include "platform/platform.h"
#include "platform/shared_library.h"

namespace platform {

Result<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path) {
    // No "cannot find disk" or similar critical-error dialog may appear while probing.
    DWORD previous_mode = 0;
    const BOOL mode_set = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
    HMODULE module = nullptr;
    if (path.has_parent_path()) {
        // Exactly this file; the libraries it needs come from its own folder or the system.
        module = ::LoadLibraryExW(path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    } else {
        // The program's folder and the system folders only: whoever can put a file in the
        // folder the program was started from (or in one on PATH) must not have it loaded.
        // SetDllDirectoryW(L"") is not enough: wine still searches the current directory.
        module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    const DWORD error = module == nullptr ? ::GetLastError() : 0;
    if (mode_set) ::SetThreadErrorMode(previous_mode, nullptr);
    if (module == nullptr) return Result<SharedLibrary>::failure(os_error_text(static_cast<int>(error)));
    return SharedLibrary(reinterpret_cast<void*>(module));
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void SharedLibrary::unload() {
    if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace platform

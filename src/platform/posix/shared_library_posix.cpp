#include <dlfcn.h>

#include "platform/shared_library.h"

namespace platform {

Result<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path) {
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so a second copy
    // loaded later never binds to this one's.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        return Result<SharedLibrary>::failure(error != nullptr ? error : "dlopen failed");
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return ::dlsym(handle_, name);
}

void SharedLibrary::unload() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace platform

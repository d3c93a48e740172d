#pragma once
// The one owner of a Windows handle inside the platform layer: closed once, moved but never
// copied. Null and INVALID_HANDLE_VALUE both mean "none".

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

namespace platform {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
    }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace platform

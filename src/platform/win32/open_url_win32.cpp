// Windows: links go to the default browser through the shell.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/texts.h"
#include "platform/open_url.h"

namespace platform {

Status open_url(std::string_view url) {
    if (!is_openable_url(url)) return Status::failure(CANNOT_OPEN_URL + std::string(url));
    const int length = MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), nullptr, 0);
    if (length <= 0) return Status::failure(CANNOT_OPEN_URL + std::string(url));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, url.data(), static_cast<int>(url.size()), wide.data(), length);
    // ShellExecuteW returns a value above 32 on success, an error code otherwise.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return Status::failure(CANNOT_OPEN_URL + std::string(url) + " (os error " + std::to_string(result) + ")");
    return success();
}

}  // namespace platform

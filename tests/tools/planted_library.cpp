// A library that must never be loaded: planted under the PDF engine's name in a folder the
// program only runs from. Loaded, it leaves the file "planted-library-loaded" in the current
// directory, which the test looks for.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        const HANDLE marker = CreateFileW(L"planted-library-loaded", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
    return TRUE;
}

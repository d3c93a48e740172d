#pragma once
// This process's id, for names that must differ between test programs running at once.

#ifdef _WIN32
#include <windows.h>
inline int test_process_id() { return static_cast<int>(GetCurrentProcessId()); }
#else
#include <unistd.h>
inline int test_process_id() { return static_cast<int>(::getpid()); }
#endif

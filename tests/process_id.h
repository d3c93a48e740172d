#pragma once
// This process's id, for names that must differ between test programs running at once.

#ifdef _WIN32
#include <process.h>  // the C runtime's, not <windows.h>: this header is included widely
inline int test_process_id() { return _getpid(); }
#else
#include <unistd.h>
inline int test_process_id() { return static_cast<int>(::getpid()); }
#endif

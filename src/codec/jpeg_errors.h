#pragma once
// libjpeg reports a fatal error by calling error_exit, which must not return: ours formats the
// message and longjmps to the setjmp in the caller's small setjmp function. Warnings and trace
// messages are dropped: damaged but decodable data is shown, not reported.

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// Fills `errors` and returns what goes into the codec struct's `err`.
jpeg_error_mgr* use_jpeg_errors(JpegErrors& errors);

// Ends the libjpeg call in progress with `message` (a fixed text, not a format).
[[noreturn]] void fail_jpeg(j_common_ptr cinfo, const char* message);

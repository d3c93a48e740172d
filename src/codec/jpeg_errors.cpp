/*
 * Gives libjpeg error handlers that keep the message and jump back to the caller's setjmp.
 */
#include "codec/jpeg_errors.h"

namespace {

// `base` is the first member of JpegErrors, so a pointer to it is also a pointer to the whole
// record.
JpegErrors& errors_of(j_common_ptr cinfo) { return *reinterpret_cast<JpegErrors*>(cinfo->err); }

[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
    (*cinfo->err->format_message)(cinfo, errors_of(cinfo).message);
    std::longjmp(errors_of(cinfo).escape, 1);
}

void drop_jpeg_message(j_common_ptr, int) {}
void drop_jpeg_output(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* use_jpeg_errors(JpegErrors& errors) {
    // Fills in every handler, so the replacements below must come after it.
    jpeg_error_mgr* manager = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_jpeg_error;
    errors.base.emit_message = drop_jpeg_message;
    errors.base.output_message = drop_jpeg_output;
    return manager;
}

void fail_jpeg(j_common_ptr cinfo, const char* message) {
    std::snprintf(errors_of(cinfo).message, sizeof errors_of(cinfo).message, "%s", message);
    std::longjmp(errors_of(cinfo).escape, 1);
}

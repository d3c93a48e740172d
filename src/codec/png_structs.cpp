/*
 * Creates libpng's structs for reading or writing and frees them with the matching destroy call; a
 * fatal error's text is copied into the caller's PngErrors before control jumps out.
 */
#include "codec/png_structs.h"

#include <cstdio>

namespace {

void on_png_error(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

PngStructs::PngStructs(Kind kind, PngErrors& errors) : kind_(kind) {
    png_ = kind == Kind::Read ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning)
                              : png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
    // If this fails, png_ stays set: started() is false, yet the destructor still frees it.
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
}

PngStructs::~PngStructs() {
    if (png_ == nullptr) return;
    if (kind_ == Kind::Read)
        png_destroy_read_struct(&png_, &info_, nullptr);
    else
        png_destroy_write_struct(&png_, &info_);
}

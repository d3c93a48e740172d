#pragma once
// libpng's read or write struct with its info struct, created with our error handling and
// destroyed together. libpng reports a fatal error through the error callback, which must not
// return: ours keeps the message and longjmps to the setjmp in the caller's small setjmp
// function. Warnings are dropped.

#include <png.h>

struct PngErrors {
    char message[256];
};

class PngStructs {
public:
    enum class Kind { Read, Write };

    // `errors` receives the message of a fatal error and must outlive the structs.
    PngStructs(Kind kind, PngErrors& errors);
    ~PngStructs();
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;

    // False when libpng could not allocate either struct.
    bool started() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    Kind kind_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/work_signal.h"

// The raw bytes of a text-like file as UTF-8. Never fails: malformed input becomes U+FFFD.
// Order: UTF-8 mark, UTF-16LE mark, UTF-16BE mark, valid UTF-8 as is, otherwise the legacy
// encoding the detector guesses over the whole content. `pass` follows the detection and the
// decode of a legacy or UTF-16 text; once it is cancelled the decode stops early with part of
// the text, which the caller drops.
std::string decode_text(std::string_view bytes, const WorkPass& pass = {});
// The same, reusing the buffer of `bytes` when it is already UTF-8 (the common case), so a
// large file is not copied.
std::string decode_text(std::string&& bytes, const WorkPass& pass = {});

// The WHATWG encoding name that decode_text would use for content that is neither marked nor
// valid UTF-8 ("Shift_JIS", "EUC-KR", "windows-1252", ...). Exposed for tests and the bench.
std::string detect_legacy_encoding(std::string_view bytes);
std::string detect_legacy_encoding(std::string_view bytes, const WorkPass& pass);

// The guess of detect_legacy_encoding for a text that arrives in pieces (a file read a piece
// at a time): fed the pieces in order, it hands the detector the same blocks as the whole text
// at once would, so finish() gives the same answer. Move-only.
class LegacyEncodingDetector {
public:
    LegacyEncodingDetector();
    ~LegacyEncodingDetector();
    LegacyEncodingDetector(LegacyEncodingDetector&&) noexcept;
    LegacyEncodingDetector& operator=(LegacyEncodingDetector&&) noexcept;

    // The next bytes of the text.
    void feed(std::string_view bytes);
    // The WHATWG encoding name for everything fed; feeding ends here.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Decodes `bytes` with a WHATWG encoding by name, without looking for a mark.
std::string decode_with_encoding(std::string_view bytes, std::string_view whatwg_name);

// What the first bytes of a text-like file say of its encoding: decode_text's first three
// checks. A UTF-8 or UTF-16 mark (and a second one right after a UTF-16 mark, as the WHATWG
// decode algorithm sniffs) gives the WHATWG encoding of the rest and how many bytes the marks
// take; without a mark the encoding is empty.
struct TextMark {
    std::string_view encoding;  // "UTF-8", "UTF-16LE", "UTF-16BE" or empty
    std::size_t length = 0;
};
TextMark find_text_mark(std::string_view bytes);

// The detector's answer for `start`, the first bytes of a long text, alone: what
// detect_legacy_encoding answers for the whole text when the detector makes up its mind
// within them. A guess to show the start of a long file with while the whole is detected.
std::string guess_legacy_encoding(std::string_view start);

// A text decoded in pieces cut anywhere, exactly as decoding it whole with the same encoding
// would: "UTF-8" (each maximal ill-formed subsequence becomes U+FFFD), "UTF-16LE", "UTF-16BE",
// or a legacy WHATWG name as decode_with_encoding takes it. A character split between two
// pieces is decoded once both have come. Move-only.
class TextStreamDecoder {
public:
    explicit TextStreamDecoder(std::string_view whatwg_name);
    TextStreamDecoder(TextStreamDecoder&&) noexcept;
    TextStreamDecoder& operator=(TextStreamDecoder&&) noexcept;
    ~TextStreamDecoder();

    // Appends the text of the next piece to `out`; `last` ends the input, so a character left
    // open becomes U+FFFD. Once `pass` is cancelled it stops early with part of the text.
    void decode(std::string_view bytes, bool last, std::string& out, const WorkPass& pass = {});
    // Bytes the legacy decoder found malformed so far.
    std::size_t errors() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A text-like file read whole and decoded with decode_text.
struct DecodedFile {
    std::string text;  // UTF-8
    std::uint64_t file_size = 0;  // bytes on disk, before decoding
};
// Fails with the OS error text when the file cannot be read. `pass` as for decode_text.
Result<DecodedFile> read_text_file(const std::filesystem::path& path, const WorkPass& pass = {});

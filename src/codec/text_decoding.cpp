#include "codec/text_decoding.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/ascii.h"
#include "core/utf8.h"
#include "platform/platform.h"

namespace {

// ---------------------------------------------------------------------------------------
// uchardet's answers and the WHATWG encodings they are decoded as. The detector names the
// charset it recognised; the WHATWG Encoding Standard names what browsers actually decode
// those labels as, which is a superset in every case below. The ICU converter is the one
// whose tables match the WHATWG index for that encoding.
//
//   uchardet answer                 WHATWG encoding   ICU converter
//   ASCII, ISO-8859-1, WINDOWS-1252 windows-1252      ibm-5348_P100-1997 (+ C1 holes, see below)
//   ISO-8859-9                      windows-1254      windows-1254
//   ISO-8859-11, TIS-620            windows-874       windows-874-2000
//   WINDOWS-1250 .. WINDOWS-1258    the same          windows-125x
//   ISO-8859-2..8, 10, 13..15       the same          ISO-8859-x
//   KOI8-R, KOI8-U                  the same          ibm-878_P100-1996, ibm-1168_P100-2002
//   IBM866                          IBM866            ibm-866_P100-1995
//   MAC-CYRILLIC                    x-mac-cyrillic    macos-7_3-10.2
//   SHIFT_JIS                       Shift_JIS         ibm-943_P15A-2003 (Windows-31J, as WHATWG)
//   EUC-JP                          EUC-JP            euc-jp-2007
//   ISO-2022-JP                     ISO-2022-JP       ISO_2022,locale=ja,version=0
//   GB2312, GBK, GB18030, HZ-GB-2312 gb18030 (GBK)    gb18030 (WHATWG's GBK decoder is gb18030's)
//   BIG5                            Big5              ibm-1375_P100-2008 (Big5-HKSCS, as WHATWG's index)
//   EUC-KR, UHC                     EUC-KR            windows-949-2000 (WHATWG EUC-KR is windows-949)
//   UTF-16LE, UTF-16BE              the same          our own decoder
//   anything else (EUC-TW, IBM855, MAC-CENTRALEUROPE, VISCII, ISO-8859-16, unknown)
//                                   windows-1252      the WHATWG fallback for an unknown label
// ---------------------------------------------------------------------------------------

struct EncodingEntry {
    const char* detector_name;  // upper case, as uchardet answers
    const char* whatwg_name;
    const char* icu_name;
};

constexpr const char* FALLBACK_WHATWG = "windows-1252";

constexpr EncodingEntry ENCODINGS[] = {
    {"ASCII", "windows-1252", "ibm-5348_P100-1997"},
    {"ISO-8859-1", "windows-1252", "ibm-5348_P100-1997"},
    {"WINDOWS-1252", "windows-1252", "ibm-5348_P100-1997"},
    {"ISO-8859-9", "windows-1254", "windows-1254"},
    {"ISO-8859-11", "windows-874", "windows-874-2000"},
    {"TIS-620", "windows-874", "windows-874-2000"},
    {"WINDOWS-874", "windows-874", "windows-874-2000"},
    {"WINDOWS-1250", "windows-1250", "windows-1250"},
    {"WINDOWS-1251", "windows-1251", "windows-1251"},
    {"WINDOWS-1253", "windows-1253", "windows-1253"},
    {"WINDOWS-1254", "windows-1254", "windows-1254"},
    {"WINDOWS-1255", "windows-1255", "windows-1255"},
    {"WINDOWS-1256", "windows-1256", "windows-1256"},
    {"WINDOWS-1257", "windows-1257", "windows-1257"},
    {"WINDOWS-1258", "windows-1258", "windows-1258"},
    {"ISO-8859-2", "ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-10", "ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R", "ibm-878_P100-1996"},
    {"KOI8-U", "KOI8-U", "ibm-1168_P100-2002"},
    {"IBM866", "IBM866", "ibm-866_P100-1995"},
    {"MAC-CYRILLIC", "x-mac-cyrillic", "macos-7_3-10.2"},
    {"SHIFT_JIS", "Shift_JIS", "ibm-943_P15A-2003"},
    {"EUC-JP", "EUC-JP", "euc-jp-2007"},
    {"ISO-2022-JP", "ISO-2022-JP", "ISO_2022,locale=ja,version=0"},
    {"GB2312", "gb18030", "gb18030"},
    {"GBK", "gb18030", "gb18030"},
    {"GB18030", "gb18030", "gb18030"},
    {"HZ-GB-2312", "gb18030", "gb18030"},
    {"BIG5", "Big5", "ibm-1375_P100-2008"},
    {"EUC-KR", "EUC-KR", "windows-949-2000"},
    {"UHC", "EUC-KR", "windows-949-2000"},
    {"UTF-16LE", "UTF-16LE", nullptr},
    {"UTF-16BE", "UTF-16BE", nullptr},
};

const EncodingEntry* entry_for_whatwg(std::string_view name) {
    for (const EncodingEntry& entry : ENCODINGS)
        if (name == entry.whatwg_name) return &entry;
    return nullptr;
}

std::string whatwg_for_detector(std::string_view detector_name) {
    for (const EncodingEntry& entry : ENCODINGS)
        if (ascii_equal_ignoring_case(detector_name, entry.detector_name)) return entry.whatwg_name;
    return FALLBACK_WHATWG;
}

// ----- UTF-8 and UTF-16 -----------------------------------------------------------------

std::string decode_utf8(std::string_view bytes) {
    if (utf8::is_valid(bytes)) return std::string(bytes);
    return utf8::sanitize(bytes);  // one U+FFFD per maximal ill-formed subsequence
}

// How often the long loops below report their position and look whether they are to stop.
constexpr std::size_t CHECK_BYTES = std::size_t{1} << 20;

// The WHATWG UTF-16 decoder over `bytes`, appending to `out`: unpaired surrogates and an odd
// trailing byte become U+FFFD. Unless `last`, it stops before a unit that may still pair with
// bytes yet to come (an odd byte, a high surrogate at the end) and returns how many bytes it
// used; the caller hands the rest over again with what follows. Stops early, with part of
// the text, once `pass` is cancelled.
std::size_t decode_utf16_units(std::string_view bytes, bool big_endian, bool last, std::string& out, const WorkPass& pass) {
    const auto unit_at = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        if (i % CHECK_BYTES == 0) {  // i moves two bytes at a time: it meets every multiple
            pass.reach(i, bytes.size());
            if (pass.cancelled()) return i;
        }
        const char16_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 < bytes.size()) {
                const char16_t next = unit_at(i + 2);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    i += 4;
                    utf8::append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
                    continue;
                }
            } else if (!last) {
                return i;  // its partner may come with the next bytes
            }
            utf8::append(out, utf8::REPLACEMENT_CHARACTER);  // the next unit is processed on its own
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            utf8::append(out, utf8::REPLACEMENT_CHARACTER);
        } else {
            utf8::append(out, unit);
        }
        i += 2;
    }
    if (i < bytes.size() && last) {
        utf8::append(out, utf8::REPLACEMENT_CHARACTER);
        ++i;
    }
    return i;
}

std::string decode_utf16(std::string_view bytes, bool big_endian, const WorkPass& pass = {}) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    decode_utf16_units(bytes, big_endian, true, out, pass);
    return out;
}

// How many bytes at the end of `bytes` start a UTF-8 sequence that the bytes after them may
// complete (0 to 3). Cutting before them never splits a maximal ill-formed subsequence: it
// cuts before a byte that is no continuation byte.
std::size_t open_utf8_tail(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const std::size_t start = utf8::character_start(bytes, bytes.size(), bytes.size() >= 4 ? bytes.size() - 4 : 0);
    const auto lead = static_cast<unsigned char>(bytes[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t have = bytes.size() - start;
    return lead >= 0xC0 && have < length ? have : 0;
}

// ----- legacy encodings through ICU -------------------------------------------------------

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct CallbackState {
    bool c1_holes = false;  // windows-125x/874: bytes 80-9F without a mapping decode to U+0080-U+009F
    std::size_t errors = 0;
};

// ICU's own substitute callback writes U+001A for single-byte converters; WHATWG decoders
// always give U+FFFD. The windows code pages have unassigned C1 positions that WHATWG's
// indexes map to the C1 controls of the same number.
void replacement_callback(const void* context, UConverterToUnicodeArgs* args, const char* code_units, int32_t length,
                          UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    auto* state = static_cast<CallbackState*>(const_cast<void*>(context));
    UChar units[2] = {0xFFFD, 0};
    int32_t count = 1;
    const auto first = static_cast<unsigned char>(code_units[0]);
    const auto last = static_cast<unsigned char>(code_units[length - 1]);
    if (state->c1_holes && length == 1 && first >= 0x80 && first <= 0x9F) {
        units[0] = first;
    } else {
        ++state->errors;
        // A lead byte and an ASCII trail that together map to nothing: WHATWG's multi-byte
        // decoders give U+FFFD and then read the ASCII byte again as itself; ICU has already
        // consumed it, so it is written here.
        if (length >= 2 && first >= 0x80 && last < 0x80) {
            units[1] = last;
            count = 2;
        }
    }
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, units, count, 0, error);
}

// UTF-16 from ICU to UTF-8, written straight into the output: this loop sees every
// character of a legacy file, so it avoids per-byte appends.
constexpr std::size_t ICU_CHUNK_UNITS = 16384;

void append_utf16_as_utf8(std::string& out, const UChar* units, std::size_t count, char16_t& pending_high) {
    // 3 bytes per unit at most, plus a pair or a U+FFFD left over from the previous chunk.
    std::array<char, ICU_CHUNK_UNITS * 3 + 8> staging;
    char* p = staging.data();
    const auto put = [&p](char32_t c) { p = utf8::encode(c, p); };
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (pending_high != 0) {
            const char16_t high = pending_high;
            pending_high = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            put(utf8::REPLACEMENT_CHARACTER);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            pending_high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            put(utf8::REPLACEMENT_CHARACTER);
        } else {
            put(unit);
        }
    }
    out.append(staging.data(), static_cast<std::size_t>(p - staging.data()));
}

// What the direct path writes before appending it to the text: small enough for the cache.
constexpr std::size_t STAGING_BYTES = 65536;

struct IcuResult {
    std::string text;
    std::size_t errors = 0;
    bool ok = false;  // false when ICU lacks the converter
};

// Runs ICU over [source, source_end) and appends what it gives; `flush` ends the input, so
// a character left incomplete becomes U+FFFD.
void convert_with_icu(UConverter* converter, const char*& source, const char* source_end, bool flush, std::string& out,
                      char16_t& pending_high) {
    std::array<UChar, ICU_CHUNK_UNITS> buffer;
    for (;;) {
        UChar* target = buffer.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, buffer.data() + buffer.size(), &source, source_end, nullptr, flush, &status);
        append_utf16_as_utf8(out, buffer.data(), static_cast<std::size_t>(target - buffer.data()), pending_high);
        if (status != U_BUFFER_OVERFLOW_ERROR) return;
    }
}

// ----- the direct path for encodings of one and two bytes a character ------------------------
// Nearly every character of a legacy text is a byte or a pair that ICU decodes to the same
// single character wherever it stands. A table of those, made once from ICU's own answers,
// turns them into UTF-8 in one step; anything else (errors, lead bytes at the end, pairs
// that give several characters) goes to ICU a byte at a time until it stands at the start
// of a character again, so every result is ICU's and the callback's.

// A character's UTF-8 bytes, first byte lowest, and their count in the top byte; 0 when the
// byte or pair is left to ICU. U+0000 is still non-zero: its count is 1.
using PackedUtf8 = std::uint32_t;

struct DirectTable {
    bool usable = false;
    std::array<PackedUtf8, 256> single{};
    std::array<bool, 256> lead{};
    std::vector<PackedUtf8> pairs;  // lead << 8 | trail
};

PackedUtf8 pack_utf8(UChar unit) {
    char bytes[4] = {};
    const auto length = static_cast<std::uint32_t>(utf8::encode(unit, bytes) - bytes);
    return static_cast<PackedUtf8>(static_cast<unsigned char>(bytes[0])) |
           static_cast<PackedUtf8>(static_cast<unsigned char>(bytes[1])) << 8 |
           static_cast<PackedUtf8>(static_cast<unsigned char>(bytes[2])) << 16 | length << 24;
}

bool is_plain_unit(UChar unit) { return unit != 0xFFFD && (unit < 0xD800 || unit > 0xDFFF); }

bool has_direct_shape(const UConverter* converter) {
    const UConverterType type = ucnv_getType(converter);
    const bool table_based = type == UCNV_SBCS || type == UCNV_DBCS || type == UCNV_MBCS;
    return table_based && ucnv_getMaxCharSize(converter) <= 2;
}

// Each byte alone: one plain character and nothing pending makes it direct; one byte pending
// makes it a lead byte.
void fill_single_bytes(UConverter* probe, const CallbackState& state, DirectTable& table) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        ucnv_reset(probe);
        const std::size_t errors_before = state.errors;
        const char in = static_cast<char>(byte);
        const char* source = &in;
        std::array<UChar, 8> units;
        UChar* target = units.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(probe, &target, units.data() + units.size(), &source, &in + 1, nullptr, false, &status);
        const int32_t pending = ucnv_toUCountPending(probe, &status);
        if (U_FAILURE(status)) continue;
        const auto count = target - units.data();
        if (pending == 1 && count == 0) table.lead[byte] = true;
        if (pending == 0 && count == 1 && state.errors == errors_before && is_plain_unit(units[0]))
            table.single[byte] = pack_utf8(units[0]);
    }
}

// Every pair of a lead byte, as "lead trail \n" in one run: the offsets say which source
// byte each character came from, so a pair is direct when it gave exactly one plain
// character and the line feed after it came out as itself.
void fill_pairs(UConverter* probe, DirectTable& table) {
    constexpr std::size_t STRIDE = 3;
    std::array<char, 256 * STRIDE> source_bytes;
    std::array<UChar, 256 * STRIDE * 2> units;
    std::array<int32_t, 256 * STRIDE * 2> offsets;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!table.lead[lead]) continue;
        if (table.pairs.empty()) table.pairs.assign(65536, 0);
        for (unsigned trail = 0; trail < 256; ++trail) {
            source_bytes[trail * STRIDE] = static_cast<char>(lead);
            source_bytes[trail * STRIDE + 1] = static_cast<char>(trail);
            source_bytes[trail * STRIDE + 2] = '\n';
        }
        ucnv_reset(probe);
        const char* source = source_bytes.data();
        UChar* target = units.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(probe, &target, units.data() + units.size(), &source, source_bytes.data() + source_bytes.size(),
                       offsets.data(), true, &status);
        if (U_FAILURE(status)) continue;
        const auto count = static_cast<std::size_t>(target - units.data());
        const auto known = [&](std::size_t i) { return offsets[i] >= 0 && offsets[i] < static_cast<int32_t>(source_bytes.size()); };
        bool all_known = true;
        for (std::size_t i = 0; i < count; ++i) all_known = all_known && known(i);
        if (!all_known) continue;  // a character not placed: this lead byte stays with ICU
        std::array<int, 256> per_pair{};
        for (std::size_t i = 0; i < count; ++i) ++per_pair[static_cast<std::size_t>(offsets[i]) / STRIDE];
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const auto at = static_cast<std::size_t>(offsets[i]);
            const bool pair_then_line_feed = at % STRIDE == 0 && offsets[i + 1] == static_cast<int32_t>(at + 2) &&
                                             units[i + 1] == u'\n' && per_pair[at / STRIDE] == 2;
            if (pair_then_line_feed && is_plain_unit(units[i])) table.pairs[lead << 8 | at / STRIDE] = pack_utf8(units[i]);
        }
    }
}

DirectTable build_direct_table(const char* icu_name, bool c1_holes) {
    DirectTable table;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr probe(ucnv_open(icu_name, &status));
    if (U_FAILURE(status) || !probe || !has_direct_shape(probe.get())) return table;
    CallbackState state{c1_holes, 0};
    ucnv_setToUCallBack(probe.get(), replacement_callback, &state, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return table;
    fill_single_bytes(probe.get(), state, table);
    fill_pairs(probe.get(), table);
    table.usable = true;
    return table;
}

// Made once per converter and kept for the life of the process (a few hundred KiB at most).
const DirectTable& direct_table(const char* icu_name, bool c1_holes) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, DirectTable> tables;
    const std::lock_guard lock(mutex);
    auto key = std::make_pair(std::string(icu_name), c1_holes);
    auto found = tables.find(key);
    if (found == tables.end()) found = tables.emplace(key, build_direct_table(icu_name, c1_holes)).first;
    return found->second;
}

// ICU's converter with the callback and what decoding through it carries from one piece of
// the input to the next.
struct IcuDecoder {
    ConverterPtr converter;
    std::unique_ptr<CallbackState> state;  // the callback's context: its address must not move
    const DirectTable* table = nullptr;    // null: ICU decodes every byte
    char16_t pending_high = 0;
};

// Feeds ICU a byte at a time until it holds no partial character.
std::size_t finish_with_icu(IcuDecoder& decoder, std::string_view bytes, std::size_t i, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    while (i < bytes.size() && ucnv_toUCountPending(decoder.converter.get(), &status) > 0) {
        const char* source = bytes.data() + i;
        convert_with_icu(decoder.converter.get(), source, source + 1, false, out, decoder.pending_high);
        ++i;
    }
    return i;
}

// Stops early, with what it has so far, once `pass` is cancelled. A character that a piece
// leaves open stays with ICU, and the next piece goes to ICU until it is complete.
void decode_direct(std::string_view bytes, IcuDecoder& decoder, std::string& out, const WorkPass& pass) {
    const DirectTable& table = *decoder.table;
    std::array<char, STAGING_BYTES> staging;
    char* p = staging.data();
    char* const staging_full = staging.data() + staging.size() - 4;
    const auto flush_staging = [&] {
        out.append(staging.data(), static_cast<std::size_t>(p - staging.data()));
        p = staging.data();
    };
    const auto put = [&p](PackedUtf8 packed) {
        p[0] = static_cast<char>(packed);
        p[1] = static_cast<char>(packed >> 8);
        p[2] = static_cast<char>(packed >> 16);
        p += packed >> 24;
    };
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = finish_with_icu(decoder, bytes, 0, out);
    std::size_t next_check = 0;
    while (i < size) {
        if (i >= next_check) {
            pass.reach(i, size);
            if (pass.cancelled()) break;
            next_check = i + CHECK_BYTES;
        }
        if (p >= staging_full) flush_staging();
        const PackedUtf8 single = table.single[data[i]];
        if (single != 0) {
            put(single);
            ++i;
            continue;
        }
        if (table.lead[data[i]] && i + 1 < size) {
            const PackedUtf8 pair = table.pairs[static_cast<std::size_t>(data[i]) << 8 | data[i + 1]];
            if (pair != 0) {
                put(pair);
                i += 2;
                continue;
            }
        }
        flush_staging();
        const char* source = bytes.data() + i;
        convert_with_icu(decoder.converter.get(), source, source + 1, false, out, decoder.pending_high);
        i = finish_with_icu(decoder, bytes, i + 1, out);
    }
    flush_staging();
}

// ICU over the input a piece at a time, with no flush: the converter keeps a character split
// between pieces and goes on with it, so the text is the same as from one call. Stops early
// once `pass` is cancelled.
void convert_in_pieces(std::string_view bytes, IcuDecoder& decoder, std::string& out, const WorkPass& pass) {
    const char* source = bytes.data();
    const char* const source_end = bytes.data() + bytes.size();
    while (source < source_end && !pass.cancelled()) {
        const char* const piece_end = source + std::min<std::size_t>(CHECK_BYTES, static_cast<std::size_t>(source_end - source));
        convert_with_icu(decoder.converter.get(), source, piece_end, false, out, decoder.pending_high);
        pass.reach(static_cast<std::size_t>(source - bytes.data()), bytes.size());
    }
}

// A decoder for `icu_name`, or none when ICU lacks the converter.
std::optional<IcuDecoder> open_icu_decoder(const char* icu_name, bool c1_holes) {
    IcuDecoder decoder;
    UErrorCode status = U_ZERO_ERROR;
    decoder.converter.reset(ucnv_open(icu_name, &status));
    if (U_FAILURE(status) || !decoder.converter) return std::nullopt;
    decoder.state = std::make_unique<CallbackState>(CallbackState{c1_holes, 0});
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder.converter.get(), replacement_callback, decoder.state.get(), nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    const DirectTable& table = direct_table(icu_name, c1_holes);
    if (table.usable) decoder.table = &table;
    return decoder;
}

// Decodes the next piece of the input; `last` flushes what ICU still holds.
void decode_with_icu(IcuDecoder& decoder, std::string_view bytes, bool last, std::string& out, const WorkPass& pass) {
    if (decoder.table != nullptr) {
        decode_direct(bytes, decoder, out, pass);
    } else {
        convert_in_pieces(bytes, decoder, out, pass);
    }
    if (!last || pass.cancelled()) return;  // nobody reads a stopped decode's text
    const char* source = bytes.data() + bytes.size();
    convert_with_icu(decoder.converter.get(), source, source, true, out, decoder.pending_high);
    if (decoder.pending_high != 0) utf8::append(out, utf8::REPLACEMENT_CHARACTER);
    decoder.pending_high = 0;
}

IcuResult decode_icu(std::string_view bytes, const char* icu_name, bool c1_holes, const WorkPass& pass) {
    IcuResult result;
    std::optional<IcuDecoder> decoder = open_icu_decoder(icu_name, c1_holes);
    if (!decoder) return result;
    result.text.reserve(bytes.size() + bytes.size() / 2);
    // Written once from front to back: huge pages spare most of the page faults.
    platform::advise_huge_pages(result.text.data(), result.text.capacity());
    decode_with_icu(*decoder, bytes, true, result.text, pass);
    result.ok = true;
    result.errors = decoder->state->errors;
    return result;
}

bool has_c1_holes(std::string_view whatwg_name) {
    return whatwg_name.starts_with("windows-12") || whatwg_name == "windows-874";
}

IcuResult decode_whatwg(std::string_view bytes, std::string_view whatwg_name, const WorkPass& pass = {}) {
    if (whatwg_name == "UTF-16LE" || whatwg_name == "UTF-16BE")
        return IcuResult{decode_utf16(bytes, whatwg_name == "UTF-16BE", pass), 0, true};
    const EncodingEntry* entry = entry_for_whatwg(whatwg_name);
    if (entry == nullptr || entry->icu_name == nullptr) entry = entry_for_whatwg(FALLBACK_WHATWG);
    IcuResult result = decode_icu(bytes, entry->icu_name, has_c1_holes(entry->whatwg_name), pass);
    if (!result.ok) result = IcuResult{utf8::sanitize(bytes), 0, true};  // ICU data missing: never fail
    return result;
}

// ----- detection ----------------------------------------------------------------------------

struct DetectorDeleter {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

constexpr std::size_t DETECTOR_BLOCK_BYTES = 64 * 1024;

std::string run_detector(std::string_view bytes, const WorkPass& pass, LegacyEncodingDetector& detector) {
    // The whole content, then the end: no sampling, no size limit. Fed a block at a time
    // (the detector cuts its blocks the same way however its input comes), because the
    // detector ignores whatever comes after the block where it became sure, so a long file
    // costs its first blocks.
    for (std::size_t at = 0; at < bytes.size(); at += DETECTOR_BLOCK_BYTES) {
        pass.reach(at, bytes.size());
        if (pass.cancelled()) return FALLBACK_WHATWG;
        detector.feed(bytes.substr(at, DETECTOR_BLOCK_BYTES));
    }
    return detector.finish();
}

// Beyond this size the detector has enough to go on and the second opinion below would only
// cost time (it decodes the content up to three more times).
constexpr std::size_t SHORT_TEXT_BYTES = 64 * 1024;

bool is_japanese(std::string_view whatwg_name) { return whatwg_name == "Shift_JIS" || whatwg_name == "EUC-JP"; }

bool has_non_ascii(std::string_view bytes) { return utf8::ascii_prefix_length(bytes) < bytes.size(); }

}  // namespace

std::string detect_legacy_encoding(std::string_view bytes) { return detect_legacy_encoding(bytes, WorkPass{}); }

std::string detect_legacy_encoding(std::string_view bytes, const WorkPass& pass) {
    LegacyEncodingDetector detector;
    return run_detector(bytes, pass, detector);
}

struct LegacyEncodingDetector::State {
    std::unique_ptr<uchardet, DetectorDeleter> detector{uchardet_new()};
    std::string block;        // the start of the next block, until it is whole
    std::string short_text;   // the text while it is no longer than SHORT_TEXT_BYTES
    std::size_t fed = 0;      // bytes so far
    bool failed = false;      // the detector refused a block: the fallback is the answer
};

LegacyEncodingDetector::LegacyEncodingDetector() : state_(std::make_unique<State>()) {}
LegacyEncodingDetector::~LegacyEncodingDetector() = default;
LegacyEncodingDetector::LegacyEncodingDetector(LegacyEncodingDetector&&) noexcept = default;
LegacyEncodingDetector& LegacyEncodingDetector::operator=(LegacyEncodingDetector&&) noexcept = default;

void LegacyEncodingDetector::feed(std::string_view bytes) {
    State& state = *state_;
    if (state.fed <= SHORT_TEXT_BYTES) state.short_text.append(bytes.substr(0, SHORT_TEXT_BYTES + 1 - state.fed));
    state.fed += bytes.size();
    const auto handle = [&state](std::string_view block) {
        if (!state.failed && state.detector) state.failed = uchardet_handle_data(state.detector.get(), block.data(), block.size()) != 0;
    };
    while (!bytes.empty()) {
        if (state.block.empty() && bytes.size() >= DETECTOR_BLOCK_BYTES) {
            handle(bytes.substr(0, DETECTOR_BLOCK_BYTES));
            bytes.remove_prefix(DETECTOR_BLOCK_BYTES);
            continue;
        }
        const std::size_t take = std::min(bytes.size(), DETECTOR_BLOCK_BYTES - state.block.size());
        state.block.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (state.block.size() == DETECTOR_BLOCK_BYTES) {
            handle(state.block);
            state.block.clear();
        }
    }
}

std::string LegacyEncodingDetector::finish() {
    State& state = *state_;
    if (!state.block.empty()) {
        if (!state.failed && state.detector)
            state.failed = uchardet_handle_data(state.detector.get(), state.block.data(), state.block.size()) != 0;
        state.block.clear();
    }
    if (state.failed || !state.detector) return FALLBACK_WHATWG;
    // uchardet 0.0.7 has no language hint and always allows UTF-8 as an answer.
    uchardet_data_end(state.detector.get());
    const char* name = uchardet_get_charset(state.detector.get());
    std::string guess = whatwg_for_detector(name != nullptr ? name : "");
    const std::string_view bytes = state.short_text;
    if (!has_non_ascii(bytes) || state.fed > SHORT_TEXT_BYTES) return guess;

    // Short Japanese text is where the detector's statistics are thinnest: Shift_JIS and
    // EUC-JP byte ranges overlap, and a few dozen bytes often come back as a Latin code page
    // or the other Japanese encoding. When the bytes decode without a single error in
    // exactly one of the two, and the guess itself is Japanese or produces errors, that one
    // is the answer. Chinese and Korean guesses that decode cleanly are left alone.
    const bool guess_clean = decode_whatwg(bytes, guess).errors == 0;
    if (is_japanese(guess) || !guess_clean) {
        const bool sjis_clean = decode_whatwg(bytes, "Shift_JIS").errors == 0;
        const bool euc_clean = decode_whatwg(bytes, "EUC-JP").errors == 0;
        if (sjis_clean != euc_clean) return sjis_clean ? "Shift_JIS" : "EUC-JP";
    }
    return guess;
}

std::string decode_with_encoding(std::string_view bytes, std::string_view whatwg_name) {
    if (whatwg_name == "UTF-8") return decode_utf8(bytes);
    return decode_whatwg(bytes, whatwg_name).text;
}

TextMark find_text_mark(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) return {"UTF-8", 3};
    const bool utf16le = bytes.starts_with("\xFF\xFE");
    const bool utf16be = bytes.starts_with("\xFE\xFF");
    if (!utf16le && !utf16be) return {};
    // The WHATWG decode algorithm sniffs a mark once more at the start of the rest.
    const std::string_view rest = bytes.substr(2);
    if (rest.size() >= 3 && rest.starts_with("\xEF\xBB\xBF")) return {"UTF-8", 5};
    if (rest.starts_with("\xFF\xFE")) return {"UTF-16LE", 4};
    if (rest.starts_with("\xFE\xFF")) return {"UTF-16BE", 4};
    return {utf16be ? "UTF-16BE" : "UTF-16LE", 2};
}

std::string guess_legacy_encoding(std::string_view start) { return detect_legacy_encoding(start, WorkPass{}); }

std::string decode_text(std::string_view bytes, const WorkPass& pass) {
    const TextMark mark = find_text_mark(bytes);
    const std::string_view rest = bytes.substr(mark.length);
    if (mark.encoding == "UTF-8") return decode_utf8(rest);
    if (!mark.encoding.empty()) return decode_utf16(rest, mark.encoding == "UTF-16BE", pass);

    if (utf8::is_valid(bytes)) return std::string(bytes);

    // A mark at the start would override the guess in the decode algorithm; the checks above
    // have excluded every mark already, so the guess decodes the whole content.
    // Detection reads the whole content once, decoding once more: half the pass each.
    const std::string encoding = detect_legacy_encoding(bytes, pass.part(0, 1, 2));
    return decode_whatwg(bytes, encoding, pass.part(1, 2, 2)).text;
}

std::string decode_text(std::string&& bytes, const WorkPass& pass) {
    const bool utf8_mark = bytes.size() >= 3 && std::string_view(bytes).starts_with("\xEF\xBB\xBF");
    const std::string_view rest = std::string_view(bytes).substr(utf8_mark ? 3 : 0);
    const bool other_mark = rest.size() == bytes.size() && (rest.starts_with("\xFF\xFE") || rest.starts_with("\xFE\xFF"));
    if (other_mark || !utf8::is_valid(rest)) return decode_text(std::string_view(bytes), pass);
    if (utf8_mark) bytes.erase(0, 3);
    return std::move(bytes);
}

Result<DecodedFile> read_text_file(const std::filesystem::path& path, const WorkPass& pass) {
    auto bytes = platform::read_whole_file(path);
    if (!bytes) return Result<DecodedFile>::failure(bytes.error());
    const std::uint64_t file_size = bytes.value().size();
    // The read is one call; the decode (nothing to do for valid UTF-8) can take a while.
    pass.reach(1, 5);
    // Valid UTF-8 keeps its buffer; anything else is decoded and the raw bytes go with `bytes`.
    return DecodedFile{decode_text(std::move(bytes).value(), pass.part(1, 5, 5)), file_size};
}

// ----- a text decoded piece by piece --------------------------------------------------------

struct TextStreamDecoder::State {
    enum class Kind { Utf8, Utf16, Icu };
    Kind kind = Kind::Utf8;
    bool big_endian = false;
    std::optional<IcuDecoder> icu;
    std::string carry;  // the bytes of a character the last piece left open (UTF-8, UTF-16)
};

TextStreamDecoder::TextStreamDecoder(std::string_view whatwg_name) : state_(std::make_unique<State>()) {
    if (whatwg_name == "UTF-8") return;
    if (whatwg_name == "UTF-16LE" || whatwg_name == "UTF-16BE") {
        state_->kind = State::Kind::Utf16;
        state_->big_endian = whatwg_name == "UTF-16BE";
        return;
    }
    const EncodingEntry* entry = entry_for_whatwg(whatwg_name);
    if (entry == nullptr || entry->icu_name == nullptr) entry = entry_for_whatwg(FALLBACK_WHATWG);
    state_->icu = open_icu_decoder(entry->icu_name, has_c1_holes(entry->whatwg_name));
    if (state_->icu) state_->kind = State::Kind::Icu;  // else ICU data is missing: as decode_whatwg, UTF-8
}

TextStreamDecoder::TextStreamDecoder(TextStreamDecoder&&) noexcept = default;
TextStreamDecoder& TextStreamDecoder::operator=(TextStreamDecoder&&) noexcept = default;
TextStreamDecoder::~TextStreamDecoder() = default;

std::size_t TextStreamDecoder::errors() const { return state_->icu ? state_->icu->state->errors : 0; }

namespace {

void append_utf8(std::string_view bytes, std::string& out) {
    if (utf8::is_valid(bytes)) {
        out.append(bytes);
    } else {
        out += utf8::sanitize(bytes);
    }
}

// The UTF-8 stream: a character left open at a piece's end waits for its continuation bytes;
// every cut then falls before a byte that is no continuation byte, where sanitizing the
// pieces gives what sanitizing the whole would.
void decode_utf8_piece(std::string& carry, std::string_view bytes, bool last, std::string& out) {
    if (!carry.empty()) {
        const auto lead = static_cast<unsigned char>(carry[0]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::size_t taken = 0;
        while (taken < bytes.size() && carry.size() + taken < length && utf8::is_continuation(bytes[taken])) ++taken;
        carry.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (carry.size() < length && bytes.empty() && !last) return;  // still open
        append_utf8(carry, out);
        carry.clear();
    }
    const std::size_t open = last ? 0 : open_utf8_tail(bytes);
    append_utf8(bytes.substr(0, bytes.size() - open), out);
    carry.assign(bytes.substr(bytes.size() - open));
}

// The UTF-16 stream: at most three bytes wait for the next piece (an odd byte, a high
// surrogate and what came of its partner).
void decode_utf16_piece(std::string& carry, bool big_endian, std::string_view bytes, bool last, std::string& out,
                        const WorkPass& pass) {
    if (!carry.empty()) {
        const std::string head = carry + std::string(bytes.substr(0, 4));
        const bool head_is_all = bytes.size() <= 4;
        const std::size_t used = decode_utf16_units(head, big_endian, last && head_is_all, out, pass);
        if (used < carry.size() || head_is_all) {
            carry = head.substr(used);
            return;
        }
        bytes.remove_prefix(used - carry.size());
        carry.clear();
    }
    const std::size_t used = decode_utf16_units(bytes, big_endian, last, out, pass);
    carry.assign(bytes.substr(used));
}

}  // namespace

void TextStreamDecoder::decode(std::string_view bytes, bool last, std::string& out, const WorkPass& pass) {
    State& state = *state_;
    switch (state.kind) {
        case State::Kind::Utf8: decode_utf8_piece(state.carry, bytes, last, out); break;
        case State::Kind::Utf16: decode_utf16_piece(state.carry, state.big_endian, bytes, last, out, pass); break;
        case State::Kind::Icu: decode_with_icu(*state.icu, bytes, last, out, pass); break;
    }
}

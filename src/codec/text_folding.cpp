#include "codec/text_folding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>

#include "core/utf8.h"

namespace {

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};
using SetPtr = std::unique_ptr<USet, SetCloser>;

// ----- the stand-in for compatibility data ------------------------------------------------

// Half-width katakana and punctuation U+FF61..U+FF9F, as NFKD gives them (the two sound marks
// become the combining U+3099 and U+309A).
constexpr char16_t HALF_WIDTH_KATAKANA[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'\u3099', u'\u309A'};
constexpr char32_t HALF_WIDTH_FIRST = 0xFF61;
constexpr char32_t HALF_WIDTH_LAST = HALF_WIDTH_FIRST + std::size(HALF_WIDTH_KATAKANA) - 1;
constexpr char32_t FULL_WIDTH_ASCII_FIRST = 0xFF01;
constexpr char32_t FULL_WIDTH_ASCII_LAST = 0xFF5E;
constexpr char32_t FULL_WIDTH_ASCII_OFFSET = 0xFEE0;
constexpr char32_t IDEOGRAPHIC_SPACE = 0x3000;

char32_t narrowed(char32_t c) {
    if (c >= FULL_WIDTH_ASCII_FIRST && c <= FULL_WIDTH_ASCII_LAST) return c - FULL_WIDTH_ASCII_OFFSET;
    if (c >= HALF_WIDTH_FIRST && c <= HALF_WIDTH_LAST) return HALF_WIDTH_KATAKANA[c - HALF_WIDTH_FIRST];
    if (c == IDEOGRAPHIC_SPACE) return u' ';
    return c;
}

// ----- ICU in UTF-16 ----------------------------------------------------------------------
// UChar is char16_t in ICU's C++ headers, so std::u16string holds its strings.

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(U16_LEAD(c));
        out += static_cast<char16_t>(U16_TRAIL(c));
    }
}

template <class Each>
void for_each_code_point(const std::u16string& text, Each each) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i])) c = U16_GET_SUPPLEMENTARY(c, text[i++]);
        each(c);
    }
}

// Runs an ICU string function that writes into a buffer, growing it once when asked; on any
// failure the text stays as it was, so a missing piece of data costs a match, never a crash.
template <class Call>
std::u16string transformed(const std::u16string& text, Call call) {
    std::u16string out(text.size() * 3 + 4, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = call(out.data(), static_cast<int32_t>(out.size()), &status);
        if (U_SUCCESS(status)) {
            out.resize(static_cast<std::size_t>(length));
            return out;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        out.assign(static_cast<std::size_t>(length), u'\0');
    }
    return text;
}

std::u16string normalized(const UNormalizer2* normalizer, const std::u16string& text) {
    if (normalizer == nullptr) return text;
    return transformed(text, [&](UChar* out, int32_t capacity, UErrorCode* status) {
        return unorm2_normalize(normalizer, text.data(), static_cast<int32_t>(text.size()), out, capacity, status);
    });
}

std::u16string case_folded(const std::u16string& text) {
    return transformed(text, [&](UChar* out, int32_t capacity, UErrorCode* status) {
        return u_strFoldCase(out, capacity, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, status);
    });
}

// The decomposition the folding uses: NFKD, or the stand-in (width table, then NFD).
struct Decomposition {
    const UNormalizer2* normalizer = nullptr;
    bool narrow_first = false;

    std::u16string operator()(const std::u16string& text) const {
        if (!narrow_first) return normalized(normalizer, text);
        std::u16string narrow;
        for_each_code_point(text, [&](char32_t c) { append_utf16(narrow, narrowed(c)); });
        return normalized(normalizer, narrow);
    }
};

std::u16string folded_form(char32_t c, CaseMode mode, const Decomposition& decompose) {
    std::u16string text;
    append_utf16(text, c);
    text = decompose(text);
    if (mode == CaseMode::Match) return text;
    // Folding can bring out characters that decompose further, and decomposing can bring out
    // characters that fold (ᾳ → α U+0345 → α ι); four rounds settle every character.
    for (int round = 0; round < 4; ++round) {
        std::u16string next = decompose(case_folded(text));
        if (next == text) break;
        text = std::move(next);
    }
    return text;
}

std::string as_utf8(const std::u16string& text) {
    std::string out;
    for_each_code_point(text, [&](char32_t c) { utf8::append(out, c); });
    return out;
}

// Adds to `set` every code point with `property` equal to `value`; false when ICU lacks the data.
bool add_property(USet* set, UProperty property, int32_t value) {
    UErrorCode status = U_ZERO_ERROR;
    SetPtr part(uset_openEmpty());
    uset_applyIntPropertyValue(part.get(), property, value, &status);
    if (U_FAILURE(status)) return false;
    uset_addAll(set, part.get());
    return true;
}

// Every code point whose folded form may differ from itself: the decomposable ones, the ones
// case folding changes, and in the stand-in the width table's.
SetPtr candidates(CaseMode mode, bool compatibility) {
    SetPtr set(uset_openEmpty());
    add_property(set.get(), compatibility ? UCHAR_NFKD_QUICK_CHECK : UCHAR_NFD_QUICK_CHECK, UNORM_NO);
    if (mode == CaseMode::Ignore) add_property(set.get(), UCHAR_CHANGES_WHEN_CASEFOLDED, 1);
    if (!compatibility) {
        uset_addRange(set.get(), static_cast<UChar32>(FULL_WIDTH_ASCII_FIRST), static_cast<UChar32>(FULL_WIDTH_ASCII_LAST));
        uset_addRange(set.get(), static_cast<UChar32>(HALF_WIDTH_FIRST), static_cast<UChar32>(HALF_WIDTH_LAST));
        uset_add(set.get(), static_cast<UChar32>(IDEOGRAPHIC_SPACE));
    }
    return set;
}

const UNormalizer2* open_normalizer(bool compatibility) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = compatibility ? unorm2_getNFKDInstance(&status) : unorm2_getNFDInstance(&status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

}  // namespace

const CharacterFolding& CharacterFolding::shared(CaseMode mode) {
    if (mode == CaseMode::Ignore) {
        static const CharacterFolding ignore(CaseMode::Ignore, true);
        return ignore;
    }
    static const CharacterFolding match(CaseMode::Match, true);
    return match;
}

CharacterFolding::CharacterFolding(CaseMode mode, bool use_compatibility_data)
    : mode_(mode), index_(0x110000 >> BLOCK_BITS, 0), entries_(std::size_t{1} << BLOCK_BITS, 0) {
    Decomposition decompose;
    if (use_compatibility_data) decompose.normalizer = open_normalizer(true);
    compatibility_ = decompose.normalizer != nullptr;
    if (!compatibility_) {
        decompose.normalizer = open_normalizer(false);
        decompose.narrow_first = true;
    }
    const SetPtr set = candidates(mode, compatibility_);
    const int32_t ranges = uset_getItemCount(set.get());
    for (int32_t item = 0; item < ranges; ++item) {
        UChar32 first = 0, last = 0;
        UErrorCode status = U_ZERO_ERROR;
        if (uset_getItem(set.get(), item, &first, &last, nullptr, 0, &status) != 0 || U_FAILURE(status)) continue;
        for (UChar32 c = first; c <= last; ++c) {
            if (U_IS_SURROGATE(c)) continue;
            const auto code_point = static_cast<char32_t>(c);
            std::string folded = as_utf8(folded_form(code_point, mode, decompose));
            std::string itself;
            utf8::append(itself, code_point);
            if (folded != itself && !folded.empty()) add(code_point, folded);
        }
    }
    for (unsigned byte = 0; byte < 128; ++byte) {
        const std::string_view folded = special(byte);
        const bool ascii = folded.size() == 1 && static_cast<unsigned char>(folded[0]) < 0x80;
        ascii_[byte] = static_cast<unsigned char>(ascii ? folded[0] : static_cast<char>(byte));
    }
}

void CharacterFolding::add(char32_t c, std::string_view folded) {
    // Folded forms are at most 18 code points (U+FDFA), well inside the 8 bits kept for a length.
    if (folded.size() > 0xFF || pool_.size() + folded.size() >= (std::size_t{1} << 24)) return;
    std::uint16_t& block = index_[c >> BLOCK_BITS];
    if (block == 0) {
        block = static_cast<std::uint16_t>(entries_.size() >> BLOCK_BITS);
        entries_.resize(entries_.size() + (std::size_t{1} << BLOCK_BITS), 0);
    }
    entries_[std::size_t{block} << BLOCK_BITS | (c & BLOCK_MASK)] =
        static_cast<std::uint32_t>(pool_.size() << 8 | folded.size());
    pool_ += folded;
    specials_.push_back(c);
}

std::string fold_text(std::string_view text, const CharacterFolding& folding) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = utf8::decode_next(text, pos);
        const std::string_view folded = folding.special(c);
        if (!folded.empty()) {
            out += folded;
        } else if (c == utf8::REPLACEMENT_CHARACTER) {
            utf8::append(out, c);  // the ill-formed bytes themselves are never copied
        } else {
            out += text.substr(start, pos - start);
        }
    }
    return out;
}

std::uint8_t combining_class(char32_t c) { return u_getCombiningClass(static_cast<UChar32>(c)); }

bool is_capital(char32_t c) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED)) return true;
    const std::string_view parts = CharacterFolding::shared(CaseMode::Match).special(c);
    for (std::size_t pos = 0; pos < parts.size();)
        if (u_hasBinaryProperty(static_cast<UChar32>(utf8::decode_next(parts, pos)), UCHAR_CHANGES_WHEN_LOWERCASED)) return true;
    return false;
}

#include "codec/match_starts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "core/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define MATCH_STARTS_SSE2 1
#endif
// AVX2 is chosen at run time, so GCC's (and MinGW's) target attributes are needed for it.
#if MATCH_STARTS_SSE2 && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MATCH_STARTS_AVX2 1
#endif

MatchStarts match_starts(std::string_view pattern, const CharacterFolding& folding) {
    MatchStarts starts;
    const auto first = static_cast<unsigned char>(pattern[0]);
    for (unsigned char byte = 0; byte < 0x80; ++byte) {
        if (folding.fold_ascii(byte) != first) continue;
        starts.ascii[byte] = true;
        starts.first_bytes.push_back(byte);
    }
    // Byte k + 1 of the text stands for the pattern's byte k + 1 while all before it are ASCII.
    while (starts.following < MatchStarts::MAX_FOLLOWING && starts.following + 1 < pattern.size() &&
           static_cast<unsigned char>(pattern[starts.following]) < 0x80) {
        const auto wanted = static_cast<unsigned char>(pattern[starts.following + 1]);
        for (unsigned char byte = 0; byte < 0x80; ++byte) {
            if (folding.fold_ascii(byte) != wanted) continue;
            starts.following_ascii[starts.following][byte] = true;
            starts.following_bytes[starts.following].push_back(byte);
        }
        ++starts.following;
    }
    const auto mark = [&](char32_t c) {
        char bytes[4] = {};
        utf8::encode(c, bytes);  // c is not ASCII: two bytes at least
        const auto lead = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        starts.lead_seconds[lead] |= std::uint64_t{1} << (second - 0x80);
        starts.first_characters.push_back(MatchStarts::character_key(lead, second, static_cast<unsigned char>(bytes[2])));
    };
    // A character that folds to something else begins a match when what it folds to is a
    // prefix of the pattern; about twenty thousand are looked at, once per pattern.
    for (const char32_t c : folding.special_code_points())
        if (c >= 0x80 && pattern.starts_with(folding.special(c))) mark(c);
    // A character that folds to itself begins a match when it is the pattern's first.
    if (first >= 0x80) {
        std::size_t pos = 0;
        const char32_t c = utf8::decode_next(pattern, pos);
        if (folding.special(c).empty()) mark(c);
    }
    std::sort(starts.first_characters.begin(), starts.first_characters.end());
    starts.first_characters.erase(std::unique(starts.first_characters.begin(), starts.first_characters.end()),
                                  starts.first_characters.end());
    for (unsigned lead = 0xC2; lead <= 0xF4; ++lead) {
        const std::uint64_t seconds = starts.lead_seconds[lead];
        if (seconds == 0) continue;
        starts.lead_ranges.push_back({static_cast<unsigned char>(lead), static_cast<unsigned char>(0x80 + std::countr_zero(seconds)),
                                      static_cast<unsigned char>(0x80 + 63 - std::countl_zero(seconds))});
    }
    return starts;
}

MatchStartScanner::MatchStartScanner(MatchStarts given, ScanWidth width) : starts_(std::move(given)) {
    const MatchStarts& starts = starts_;
    for (unsigned byte = 0; byte < 256; ++byte) may_begin_[byte] = byte < 0x80 ? starts.ascii[byte] : starts.lead_seconds[byte] != 0;
    const auto fill = [](Lanes& lanes, unsigned char value) { std::memset(lanes.bytes, value, sizeof lanes.bytes); };
    // More ASCII look-alikes than there is room for cannot happen with Unicode's folding (two
    // at most: 'k' and 'K'); if it did, the vector scan would stand aside for the byte loop.
    vector_ = starts.first_bytes.size() <= MAX_BYTES && width != ScanWidth::Bytes;
    first_count_ = std::min(starts.first_bytes.size(), MAX_BYTES);
    for (std::size_t i = 0; i < first_count_; ++i) fill(first_[i], starts.first_bytes[i]);
    // Checking fewer following bytes than the byte check does names more places, never fewer.
    while (following_count_ < starts.following && starts.following_bytes[following_count_].size() <= MAX_BYTES) {
        const std::vector<unsigned char>& bytes = starts.following_bytes[following_count_];
        following_counts_[following_count_] = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) fill(following_lanes_[following_count_][i], bytes[i]);
        ++following_count_;
    }
    if (starts.first_characters.size() <= MAX_CHARACTERS) {
        character_count_ = starts.first_characters.size();
        for (std::size_t i = 0; i < character_count_; ++i) {
            const std::uint32_t key = starts.first_characters[i];
            fill(characters_[i].lead, static_cast<unsigned char>(key >> 16));
            fill(characters_[i].second, static_cast<unsigned char>(key >> 8));
            fill(characters_[i].third, static_cast<unsigned char>(key));
            characters_[i].has_third = (key & 0xFF) != 0;
        }
    }
    many_leads_ = character_count_ == 0 && starts.lead_ranges.size() > MAX_LEADS;
    lead_count_ = character_count_ != 0 || many_leads_ ? 0 : starts.lead_ranges.size();
    for (std::size_t i = 0; i < lead_count_; ++i) {
        const MatchStarts::LeadRange& range = starts.lead_ranges[i];
        fill(leads_[i].lead, range.lead);
        fill(leads_[i].low, range.low);
        fill(leads_[i].span, static_cast<unsigned char>(range.high - range.low));
    }
    // At most four high nibbles of ASCII first bytes and the four of lead bytes: eight bits do.
    unsigned char bucket_of[16] = {};
    unsigned char next_bucket = 1;
    const auto classify = [&](unsigned char byte, unsigned char& bits) {
        unsigned char& bucket = bucket_of[byte >> 4];
        if (bucket == 0) {
            bucket = next_bucket;
            next_bucket = static_cast<unsigned char>(next_bucket << 1);
        }
        for (const std::size_t half : {0, 16}) {
            high_nibble_.bytes[half + (byte >> 4)] = bucket;
            low_nibble_.bytes[half + (byte & 15)] |= bucket;
        }
        bits |= bucket;
    };
    for (std::size_t i = 0; i < first_count_; ++i) classify(starts.first_bytes[i], ascii_bits_);
    for (const MatchStarts::LeadRange& range : starts.lead_ranges) classify(range.lead, lead_bits_);
#if MATCH_STARTS_AVX2
    avx2_ = vector_ && width == ScanWidth::Widest && __builtin_cpu_supports("avx2");
#endif
}

#if MATCH_STARTS_SSE2

namespace {

__m128i lanes(const unsigned char* bytes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)); }

}  // namespace

// The places among 16 bytes, as bits.
std::uint32_t MatchStartScanner::lane_mask(const unsigned char* at) const {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i zero = _mm_setzero_si128();
    __m128i hits = zero;
    for (std::size_t i = 0; i < first_count_; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, lanes(first_[i].bytes)));
    for (std::size_t k = 0; k < following_count_; ++k) {
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1 + k));
        __m128i fits = _mm_cmplt_epi8(after, zero);  // not ASCII: any character may fold to the pattern's byte
        for (std::size_t i = 0; i < following_counts_[k]; ++i)
            fits = _mm_or_si128(fits, _mm_cmpeq_epi8(after, lanes(following_lanes_[k][i].bytes)));
        hits = _mm_and_si128(hits, fits);
    }
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    // Lead bytes only where there are any: most blocks of most text are ASCII, and most lead
    // bytes of a Japanese or Cyrillic text are none of the few a pattern asks about.
    if (_mm_movemask_epi8(bytes) == 0 || lead_bits_ == 0) return mask;
    if (many_leads_) {
        // 0xC2..0xFF, as signed bytes -62..-1.
        const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, zero));
        return mask | static_cast<std::uint32_t>(_mm_movemask_epi8(lead));
    }
    __m128i any = zero;
    for (std::size_t i = 0; i < lead_count_; ++i) any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, lanes(leads_[i].lead.bytes)));
    for (std::size_t i = 0; i < character_count_; ++i)
        any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, lanes(characters_[i].lead.bytes)));
    if (_mm_movemask_epi8(any) == 0) return mask;
    __m128i lead_hits = zero;
    if (character_count_ != 0) {
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
        for (std::size_t i = 0; i < character_count_; ++i) {
            const CharacterLanes& character = characters_[i];
            __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(bytes, lanes(character.lead.bytes)),
                                        _mm_cmpeq_epi8(next, lanes(character.second.bytes)));
            if (character.has_third) hit = _mm_and_si128(hit, _mm_cmpeq_epi8(third, lanes(character.third.bytes)));
            lead_hits = _mm_or_si128(lead_hits, hit);
        }
    }
    for (std::size_t i = 0; i < lead_count_; ++i) {
        const LeadLanes& lead = leads_[i];
        // The second byte lies in [low, low + span] when (next - low), saturated down by span, is 0.
        const __m128i offset = _mm_sub_epi8(next, lanes(lead.low.bytes));
        const __m128i inside = _mm_cmpeq_epi8(_mm_subs_epu8(offset, lanes(lead.span.bytes)), zero);
        lead_hits = _mm_or_si128(lead_hits, _mm_and_si128(_mm_cmpeq_epi8(bytes, lanes(lead.lead.bytes)), inside));
    }
    return mask | static_cast<std::uint32_t>(_mm_movemask_epi8(lead_hits));
}

#if MATCH_STARTS_AVX2

namespace {

__attribute__((target("avx2"))) inline __m256i wide_lanes(const unsigned char* bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The bits of the bytes of `vector` that are not 0.
__attribute__((target("avx2"))) inline std::uint32_t non_zero(__m256i vector) {
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(vector, _mm256_setzero_si256())));
}

}  // namespace

__attribute__((target("avx2"))) std::uint32_t MatchStartScanner::block_mask_avx2(const unsigned char* block) const {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(wide_lanes(low_nibble_.bytes), _mm256_and_si256(bytes, nibble));
    const __m256i high = _mm256_shuffle_epi8(wide_lanes(high_nibble_.bytes), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    const __m256i classes = _mm256_and_si256(low, high);
    std::uint32_t mask = non_zero(_mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(ascii_bits_))));
    for (std::size_t k = 0; k < following_count_ && mask != 0; ++k) {
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1 + k));
        __m256i fits = _mm256_cmpgt_epi8(zero, after);  // not ASCII: any character may fold to the pattern's byte
        for (std::size_t i = 0; i < following_counts_[k]; ++i)
            fits = _mm256_or_si256(fits, _mm256_cmpeq_epi8(after, wide_lanes(following_lanes_[k][i].bytes)));
        mask &= static_cast<std::uint32_t>(_mm256_movemask_epi8(fits));
    }
    const std::uint32_t leads = non_zero(_mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(lead_bits_))));
    if (leads == 0 || many_leads_) return mask | leads;
    __m256i lead_hits = zero;
    if (character_count_ != 0) {
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 2));
        for (std::size_t i = 0; i < character_count_; ++i) {
            const CharacterLanes& character = characters_[i];
            __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(bytes, wide_lanes(character.lead.bytes)),
                                           _mm256_cmpeq_epi8(next, wide_lanes(character.second.bytes)));
            if (character.has_third) hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(third, wide_lanes(character.third.bytes)));
            lead_hits = _mm256_or_si256(lead_hits, hit);
        }
    }
    for (std::size_t i = 0; i < lead_count_; ++i) {
        const LeadLanes& lead = leads_[i];
        const __m256i offset = _mm256_sub_epi8(next, wide_lanes(lead.low.bytes));
        const __m256i inside = _mm256_cmpeq_epi8(_mm256_subs_epu8(offset, wide_lanes(lead.span.bytes)), zero);
        lead_hits = _mm256_or_si256(lead_hits, _mm256_and_si256(_mm256_cmpeq_epi8(bytes, wide_lanes(lead.lead.bytes)), inside));
    }
    return mask | static_cast<std::uint32_t>(_mm256_movemask_epi8(lead_hits));
}

#endif

std::uint32_t MatchStartScanner::block_mask(const unsigned char* block) const {
#if MATCH_STARTS_AVX2
    if (avx2_) return block_mask_avx2(block);
#endif
    return lane_mask(block) | lane_mask(block + 16) << 16;
}

std::size_t MatchStartScanner::next(std::string_view text, std::size_t from, std::size_t to, ScanCursor& cursor) const {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = from;
    std::uint32_t mask = 0;
    bool in_block = false;
    if (cursor.block != SIZE_MAX && from >= cursor.block && from - cursor.block < BLOCK) {
        pos = cursor.block;
        mask = cursor.mask & (~std::uint32_t{0} << (from - cursor.block));
        in_block = true;
    } else if (vector_ && pos < to && pos + BLOCK + MatchStarts::MAX_FOLLOWING <= text.size()) {
        cursor.block = pos;
        mask = block_mask(data + pos);
        in_block = true;
    }
    // Block after block while the byte after each block can be read; the last few bytes go
    // to the byte loop.
    while (in_block) {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(mask));
            if (at >= to) {
                cursor.mask = mask;
                return to;
            }
            if (starts_.at(text, at)) {
                cursor.mask = mask & (mask - 1);
                return at;
            }
        }
        pos += BLOCK;
        cursor.block = SIZE_MAX;
        if (pos >= to) return to;
        in_block = pos + BLOCK + MatchStarts::MAX_FOLLOWING <= text.size();
        if (in_block) {
            cursor.block = pos;
            mask = block_mask(data + pos);
        }
    }
    for (; pos < to; ++pos)
        if (may_begin_[data[pos]] && starts_.at(text, pos)) return pos;
    return to;
}

#else

// Without SSE2 the narrower widths are the byte loop too.
std::size_t MatchStartScanner::next(std::string_view text, std::size_t from, std::size_t to, ScanCursor&) const {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = from; pos < to; ++pos)
        if (may_begin_[data[pos]] && starts_.at(text, pos)) return pos;
    return to;
}

#endif

#include "codec/text_search.h"

#include <algorithm>
#include <cstring>

#include "core/utf8.h"

namespace {

bool has_capital(std::string_view query) {
    for (std::size_t pos = 0; pos < query.size();)
        if (is_capital(utf8::decode_next(query, pos))) return true;
    return false;
}

// U+FFFD as written in UTF-8, which decode_next also answers for ill-formed bytes.
bool is_written_replacement(std::string_view text, std::size_t begin, std::size_t end) {
    return end - begin == 3 && text.substr(begin, 3) == "\xEF\xBF\xBD";
}

// The length of the sequence a lead byte begins; 0 for a byte that begins none.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool same_bytes(const unsigned char* a, const char* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (a[i] != static_cast<unsigned char>(b[i])) return false;
    return true;
}

// After a step over `to - from` bytes, checking candidates may read this many times as much
// before the step stops early (plus a floor, so short steps are not cut up).
constexpr std::size_t TRIAL_BUDGET_FACTOR = 8;
constexpr std::size_t TRIAL_BUDGET_FLOOR = 64 * 1024;

}  // namespace

TextMatcher::TextMatcher(std::string_view query)
    : TextMatcher(query, CharacterFolding::shared(has_capital(query) ? CaseMode::Match : CaseMode::Ignore)) {}

TextMatcher::TextMatcher(std::string_view query, const CharacterFolding& folding)
    : folding_(&folding), pattern_(fold_text(query, folding)) {
    if (pattern_.empty()) return;
    scanner_ = MatchStartScanner(match_starts(pattern_, folding));
    unsigned char word[8] = {}, case_bits[8] = {}, mask[8] = {};
    while (ascii_prefix_ < sizeof word && ascii_prefix_ < pattern_.size() && static_cast<unsigned char>(pattern_[ascii_prefix_]) < 0x80) {
        const auto byte = static_cast<unsigned char>(pattern_[ascii_prefix_]);
        word[ascii_prefix_] = byte;
        const bool letter = byte >= 'a' && byte <= 'z' && folding.fold_ascii(byte ^ 0x20) == byte;
        case_bits[ascii_prefix_] = letter ? 0x20 : 0;
        mask[ascii_prefix_] = 0xFF;
        ++ascii_prefix_;
    }
    std::memcpy(&prefix_word_, word, sizeof word);
    std::memcpy(&prefix_case_bits_, case_bits, sizeof case_bits);
    std::memcpy(&prefix_mask_, mask, sizeof mask);
}

// Walks the text's characters from `start`, each one's folded form against the pattern.
TextMatcher::Trial TextMatcher::try_at(std::string_view text, std::size_t start, TextEnd end) const {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = pattern_.size();
    std::size_t pos = start;
    std::size_t matched = 0;
    const auto verdict = [&](Verdict v) { return Trial{v, pos, pos - start + 1}; };
    // The ASCII head of the pattern against eight bytes at once; on a miss the loop below
    // decides (a character that is not ASCII may still fold to those bytes).
    if (ascii_prefix_ != 0 && text.size() - start >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, data + start, sizeof bytes);
        if ((((bytes | prefix_case_bits_) ^ prefix_word_) & prefix_mask_) == 0) {
            pos += ascii_prefix_;
            matched += ascii_prefix_;
        }
    }
    while (matched < length) {
        if (pos >= text.size()) return verdict(end == TextEnd::MoreFollows ? Verdict::Undecided : Verdict::NoMatch);
        if (data[pos] < 0x80) {
            if (folding_->fold_ascii(data[pos]) != static_cast<unsigned char>(pattern_[matched])) return verdict(Verdict::NoMatch);
            ++pos;
            ++matched;
            continue;
        }
        // A character the pattern holds as it is: every character of a folded text folds to
        // itself, so when the bytes agree the folded forms do (and the bytes are well-formed).
        const std::size_t bytes = sequence_length(data[pos]);
        if (bytes != 0 && bytes <= text.size() - pos && bytes <= length - matched &&
            same_bytes(data + pos, pattern_.data() + matched, bytes)) {
            pos += bytes;
            matched += bytes;
            continue;
        }
        std::size_t next = pos;
        const char32_t c = utf8::decode_next(text, next);
        if (c == utf8::REPLACEMENT_CHARACTER && !is_written_replacement(text, pos, next)) {
            // Cut short by the end of what has been read so far, it may still be a character.
            const bool cut = end == TextEnd::MoreFollows && next >= text.size();
            return verdict(cut ? Verdict::Undecided : Verdict::NoMatch);
        }
        std::string_view folded = folding_->special(c);
        if (folded.empty()) folded = text.substr(pos, next - pos);
        if (folded.size() > length - matched || !same_bytes(reinterpret_cast<const unsigned char*>(folded.data()), pattern_.data() + matched, folded.size()))
            return verdict(Verdict::NoMatch);
        matched += folded.size();
        pos = next;
    }
    return verdict(ends_cleanly(text, pos, end));
}

// A match must not end just before a combining mark: the mark belongs to its last character.
TextMatcher::Verdict TextMatcher::ends_cleanly(std::string_view text, std::size_t pos, TextEnd end) const {
    if (pos >= text.size()) return end == TextEnd::MoreFollows ? Verdict::Undecided : Verdict::Match;
    if (static_cast<unsigned char>(text[pos]) < 0x80) return Verdict::Match;
    std::size_t next = pos;
    char32_t c = utf8::decode_next(text, next);
    if (c == utf8::REPLACEMENT_CHARACTER && !is_written_replacement(text, pos, next))
        return end == TextEnd::MoreFollows && next >= text.size() ? Verdict::Undecided : Verdict::Match;
    const std::string_view folded = folding_->special(c);
    if (!folded.empty()) {
        std::size_t first = 0;
        c = utf8::decode_next(folded, first);
    }
    return combining_class(c) == 0 ? Verdict::Match : Verdict::NoMatch;
}

std::size_t TextMatcher::find(std::string_view text, std::size_t from, std::size_t to, std::vector<ByteRange>& out,
                              std::size_t max_matches, TextEnd end) const {
    to = std::min(to, text.size());
    if (from >= to) return from;
    if (empty()) return to;
    if (max_matches == 0) return from;
    const std::size_t budget = (to - from) * TRIAL_BUDGET_FACTOR + TRIAL_BUDGET_FLOOR;
    ScanCursor cursor;
    std::size_t spent = 0;
    std::size_t found = 0;
    std::size_t pos = from;
    while (pos < to) {
        const std::size_t start = scanner_.next(text, pos, to, cursor);
        if (start >= to) return to;
        if (spent > budget) return start;
        const Trial trial = try_at(text, start, end);
        spent += trial.cost;
        if (trial.verdict == Verdict::Undecided) return start;
        if (trial.verdict == Verdict::NoMatch) {
            pos = start + 1;
            continue;
        }
        out.push_back({start, trial.end});
        pos = trial.end;
        if (++found == max_matches) return pos;
    }
    return pos;
}

std::vector<ByteRange> TextMatcher::find_all(std::string_view text) const {
    std::vector<ByteRange> out;
    for (std::size_t pos = 0; pos < text.size();) pos = find(text, pos, text.size(), out);
    return out;
}

bool TextMatcher::contains(std::string_view text) const {
    std::vector<ByteRange> out;
    for (std::size_t pos = 0; pos < text.size() && out.empty();) pos = find(text, pos, text.size(), out, 1);
    return !out.empty();
}

bool search_step(const TextMatcher& matcher, std::string_view text, TextEnd end, SearchProgress& progress,
                 std::size_t step_bytes) {
    if (progress.next < text.size()) {
        const std::size_t step = std::min(std::max<std::size_t>(step_bytes, 1), text.size() - progress.next);
        progress.next = matcher.find(text, progress.next, progress.next + step, progress.matches, SIZE_MAX, end);
    }
    return end == TextEnd::Final && progress.next >= text.size();
}

std::vector<UnitRange> find_all_utf16(const TextMatcher& matcher, std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 3);
    // Per unit, where its character begins in `bytes` (both units of a pair: the pair's start),
    // and one more entry for the end.
    std::vector<std::size_t> byte_of_unit;
    byte_of_unit.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        byte_of_unit.push_back(bytes.size());
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            byte_of_unit.push_back(bytes.size());
            utf8::append(bytes, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            bytes += static_cast<char>(0xFF);  // an unpaired surrogate: ill-formed, so matched by nothing
        } else {
            utf8::append(bytes, unit);
        }
    }
    byte_of_unit.push_back(bytes.size());
    std::vector<UnitRange> out;
    const auto unit_at = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(byte_of_unit.begin(), byte_of_unit.end(), byte) - byte_of_unit.begin());
    };
    for (const ByteRange& range : matcher.find_all(bytes)) out.push_back({unit_at(range.begin), unit_at(range.end)});
    return out;
}

void StreamSearch::feed(std::string_view piece, std::vector<ByteRange>& out) {
    // Nearly always nothing is held back and the piece is searched where it lies; only a
    // match left undecided at the last piece's end makes the two be joined.
    if (!held_.empty()) {
        held_.append(piece);
        piece = held_;
    }
    const std::size_t first = out.size();
    std::size_t pos = 0;
    // Until the end of the piece, or a match that waits for more (no step forward).
    while (pos < piece.size()) {
        const std::size_t next = matcher_->find(piece, pos, piece.size(), out, SIZE_MAX, TextEnd::MoreFollows);
        if (next == pos) break;
        pos = next;
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        out[i].begin += held_offset_;
        out[i].end += held_offset_;
    }
    pos = std::min(pos, piece.size());
    held_offset_ += pos;
    if (piece.data() == held_.data()) {
        held_.erase(0, pos);
    } else {
        held_.assign(piece.substr(pos));
    }
}

void StreamSearch::finish(std::vector<ByteRange>& out) {
    for (const ByteRange& range : matcher_->find_all(held_)) out.push_back({held_offset_ + range.begin, held_offset_ + range.end});
    held_offset_ += held_.size();
    held_.clear();
}

// The weight of a stretch's marks: an over-estimate of md4c's work on them, whatever md4c makes
// of each (a bracket in a code span or raw HTML it never weighs is counted all the same), so that
// nothing a copy with plain marks parses differently can make it count less.

#include <algorithm>
#include <array>

#include "viewer/markdown/markdown_mark_weight.h"

namespace markdown_parse_detail {

namespace {

// What a byte may be to the weight; most are nothing.
enum class Byte : unsigned char { Other, Space, LineBreak, Backslash, Opener, Closer, Delimiter, Backtick, Angle, ClosingAngle, Mark, MaybeAutolink };

constexpr std::array<Byte, 256> byte_classes() {
    std::array<Byte, 256> classes{};
    const auto set = [&](std::string_view bytes, Byte kind) {
        for (const char c : bytes) classes[static_cast<unsigned char>(c)] = kind;
    };
    set(" \t", Byte::Space);
    set("\r\n", Byte::LineBreak);
    set("\\", Byte::Backslash);
    set("[", Byte::Opener);
    set("]", Byte::Closer);
    set("*_~", Byte::Delimiter);
    set("`", Byte::Backtick);
    set("<", Byte::Angle);
    set(">", Byte::ClosingAngle);
    set("&;@", Byte::Mark);
    set(":.", Byte::MaybeAutolink);
    return classes;
}

constexpr std::array<Byte, 256> BYTE_CLASSES = byte_classes();

Byte byte_class(char c) { return BYTE_CLASSES[static_cast<unsigned char>(c)]; }

// Calls `visit(at, kind)` for each byte of [begin, end) that matters to the weight and no
// backslash escapes, and for each line break; stops at a blank line, or when `visit` returns
// false. Returns where it stopped.
template <class Visit>
std::size_t walk(std::string_view source, std::size_t begin, std::size_t end, Visit&& visit) {
    std::size_t line_start = begin;
    bool blank = true, escaped = false;
    for (std::size_t at = begin; at < end; ++at) {
        const Byte kind = byte_class(source[at]);
        if (kind == Byte::LineBreak) {
            if (blank && line_start > begin) return line_start;
            if (source[at] == '\r' && at + 1 < end && source[at + 1] == '\n') ++at;
            if (!visit(at, kind)) return at;
            line_start = at + 1;
            blank = true;
            escaped = false;  // a backslash at a line's end is a hard break, not an escape
            continue;
        }
        blank = blank && kind == Byte::Space;
        if (escaped) {
            escaped = false;
        } else if (kind == Byte::Backslash) {
            escaped = true;
        } else if (kind != Byte::Other && kind != Byte::Space && !visit(at, kind)) {
            return at;
        }
    }
    return blank && line_start > begin ? line_start : end;
}

// Whether `at` is in one of `ranges`, asked in increasing order of `at`.
class RangeCursor {
public:
    explicit RangeCursor(const std::vector<TextRange>* ranges) : ranges_(ranges) {}

    bool covers(std::size_t at) {
        if (ranges_ == nullptr) return false;
        while (next_ < ranges_->size() && (*ranges_)[next_].end <= at) ++next_;
        return next_ < ranges_->size() && (*ranges_)[next_].begin <= at;
    }

private:
    const std::vector<TextRange>* ranges_;
    std::size_t next_ = 0;
};

// The stretch's totals, which the weight of each mark depends on; brackets in `hidden` left out.
struct Totals {
    std::size_t end = 0;
    std::size_t brackets = 0, closers = 0, delimiters = 0, autolinks = 0;
    std::size_t open_marks = 0;  // open_marks_at, summed
    std::size_t backticks = 0, angles = 0, closing_angles = 0;
};

Totals count(std::string_view source, std::size_t begin, std::size_t end, const std::vector<TextRange>* hidden) {
    Totals totals;
    RangeCursor in_code(hidden);
    totals.end = walk(source, begin, end, [&](std::size_t at, Byte kind) {
        if ((kind == Byte::Opener || kind == Byte::Closer) && in_code.covers(at)) return true;
        totals.brackets += kind == Byte::Opener || kind == Byte::Closer ? 1 : 0;
        totals.closers += kind == Byte::Closer ? 1 : 0;
        totals.delimiters += kind == Byte::Delimiter ? 1 : 0;
        totals.backticks += kind == Byte::Backtick ? 1 : 0;
        totals.angles += kind == Byte::Angle ? 1 : 0;
        totals.closing_angles += kind == Byte::ClosingAngle ? 1 : 0;
        const std::size_t marks = kind == Byte::LineBreak ? 0 : open_marks_at(source, at);
        totals.open_marks += marks;
        totals.autolinks += kind == Byte::MaybeAutolink && marks > 0 ? 1 : 0;
        return true;
    });
    return totals;
}

// A closer's line in the stretch is no earlier than in its paragraph. The pairs around a byte are
// no more than the openers before it or the closers after it, and no more than the brackets open
// there when every bracket counts, plus the closers before it that md4c may not see (those with
// backticks, or "<" and ">", on both sides), when the code spans are not known. An autolink's
// look ahead walks no more than the stretch's marks after it.
class Weigher {
public:
    Weigher(std::string_view source, std::size_t begin, const Totals& totals, double label_weight, double budget,
            const std::vector<TextRange>* hidden)
        : source_(source), totals_(totals), label_weight_(label_weight), budget_(budget), last_bracket_(begin), in_code_(hidden),
          code_known_(hidden != nullptr) {}

    void step(std::size_t at, Byte kind) {
        if ((kind == Byte::Opener || kind == Byte::Closer) && in_code_.covers(at)) return;
        switch (kind) {
            case Byte::LineBreak: ++line_; return;
            case Byte::Backtick: ++backticks_; return;
            case Byte::Angle: ++angles_; return;
            case Byte::ClosingAngle: ++closing_angles_; return;
            case Byte::Delimiter:
                if (++delimiters_ > BLOCK_MARK_LIMIT && weight.delimiters == NO_CUT) weight.delimiters = at;
                break;
            case Byte::Opener:
            case Byte::Closer: bracket(at, kind); break;
            default: break;
        }
        const std::size_t marks = open_marks_at(source_, at);
        marks_ += marks;
        if (kind == Byte::MaybeAutolink && marks > 0 && weight.autolinks == NO_CUT) add(at, static_cast<double>(totals_.open_marks - marks_));
    }

    MarkWeight weight;

private:
    void bracket(std::size_t at, Byte kind) {
        if (weight.brackets != NO_CUT) return;
        if (++brackets_ > BLOCK_MARK_LIMIT) {
            weight.brackets = at;
            return;
        }
        const std::size_t around = std::min({open_ + hidden_, opened_, totals_.closers - closed_});
        const double labels = static_cast<double>(at - last_bracket_) * static_cast<double>(around);
        last_bracket_ = at;
        if (kind == Byte::Opener) {
            ++opened_;
            ++open_;
            add(at, label_weight_ * labels);
            return;
        }
        ++closed_;
        open_ -= open_ > 0 ? 1 : 0;
        const bool in_code = backticks_ > 0 && backticks_ < totals_.backticks;
        const bool in_tag = angles_ > 0 && closing_angles_ < totals_.closing_angles;
        hidden_ += !code_known_ && (in_code || in_tag) ? 1 : 0;
        add(at, label_weight_ * labels + (opened_ > 0 ? static_cast<double>(line_) : 0.0));
    }

    // Past the budget, the brackets and autolinks from `at` on are plain and cost nothing.
    void add(std::size_t at, double work) {
        if (weight.work + work > budget_) {
            weight.brackets = std::min(weight.brackets, at);
            weight.autolinks = at;
            return;
        }
        weight.work += work;
    }

    std::string_view source_;
    const Totals& totals_;
    double label_weight_, budget_;
    std::size_t last_bracket_;
    RangeCursor in_code_;
    bool code_known_;
    std::size_t brackets_ = 0, delimiters_ = 0, opened_ = 0, closed_ = 0, open_ = 0, hidden_ = 0, marks_ = 0, line_ = 0;
    std::size_t backticks_ = 0, angles_ = 0, closing_angles_ = 0;
};

}  // namespace

MarkWeight weigh_marks(std::string_view source, std::size_t begin, std::size_t end, double label_weight, double budget,
                       const std::vector<TextRange>* hidden, bool first_cut) {
    Totals totals = count(source, begin, end, nullptr);
    if (hidden != nullptr && totals.angles > 0 && !hides_as_written(source, begin, totals.end)) hidden = nullptr;
    if (hidden != nullptr) totals = count(source, begin, end, hidden);
    const bool weighs = (totals.brackets > totals.closers && totals.closers > 0) || totals.autolinks > 0 ||
                        totals.brackets > BLOCK_MARK_LIMIT || totals.delimiters > BLOCK_MARK_LIMIT;
    if (!weighs) return MarkWeight{NO_CUT, NO_CUT, NO_CUT, 0.0, totals.end};
    Weigher weigher(source, begin, totals, label_weight, budget, hidden);
    walk(source, begin, totals.end, [&](std::size_t at, Byte kind) {
        weigher.step(at, kind);
        return !first_cut || !weigher.weight.passes();
    });
    weigher.weight.end = totals.end;
    return weigher.weight;
}

bool may_pass_mark_bounds(std::string_view source) {
    const double budget = mark_work_budget(source.size());
    const double label_weight = source.find("]:") == std::string_view::npos ? 1.0 : LABEL_WEIGHT;
    double work = 0.0;
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = line_end(source, at);
        if (source.find_first_not_of(" \t", at) >= end) {
            at = next_line(source, end);
            continue;
        }
        const MarkWeight weight = weigh_marks(source, at, source.size(), label_weight, budget - work, nullptr, true);
        if (weight.passes()) return true;
        work += weight.work;
        at = weight.end;
    }
    return false;
}

}  // namespace markdown_parse_detail

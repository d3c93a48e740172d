/*
 * Reads CSV cells as numbers, formats them with thousands separators and orders them for sorting.
 * One strict reader decides what counts as a number for both formatting and comparing: the whole
 * text must match, so a cell with trailing letters stays text. Formatting tries exact 64-bit
 * integers first and falls back to a double, and what fits neither comes back trimmed but
 * otherwise as written. Both entry points trim white space before reading, as the reader itself
 * accepts none.
 */
#include "viewer/csv/cell_text.h"

#include "core/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decides an out-of-range reading: true when the value is too large (overflow), false when
// it is too small (underflow to zero). `mantissa` is digits with an optional point, `exponent`
// the decimal exponent as written.
bool is_overflow(std::string_view mantissa, std::string_view exponent) {
    // "123.4" gives 2 and "0.005" gives -3. Adding the written exponent tells the two cases apart:
    // "1e400" sums to 400, too large, and "1e-400" to -400, too small.
    long long leading = 0;  // decimal exponent of the first non-zero digit, before the written exponent
    const std::size_t point = mantissa.find('.');
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    if (point == std::string_view::npos || first < point) {
        const std::size_t integer_end = point == std::string_view::npos ? mantissa.size() : point;
        leading = static_cast<long long>(integer_end - first) - 1;
    } else {
        leading = -static_cast<long long>(first - point);
    }
    long long written = 0;
    bool negative = false;
    for (const char c : exponent) {
        if (c == '-') negative = true;
        // Digits stop counting once the value reaches a billion, so an absurdly long exponent
        // cannot overflow the sum but keeps its sign. The leading "e" is neither a digit nor a
        // minus and passes through unnoticed.
        if (is_digit(c) && written < 1'000'000'000) written = written * 10 + (c - '0');
    }
    return leading + (negative ? -written : written) > 0;
}

}  // namespace

std::optional<double> read_finite_number(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    // The sign is taken off here and put back at the end, because from_chars does not accept a
    // plus.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::size_t mantissa_begin = pos;
    std::size_t digits = 0;
    while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (digits == 0) return std::nullopt;  // also every spelling of infinity and NaN
    const std::size_t mantissa_end = pos;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        const std::size_t exponent_digits = pos;
        while (pos < text.size() && is_digit(text[pos])) ++pos;
        if (pos == exponent_digits) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;

    double value = 0.0;
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + mantissa_begin, last, value);
    // from_chars reports too large and too small with the same error and leaves the value alone.
    // Underflow reads as zero, overflow as no number.
    if (error == std::errc::result_out_of_range) {
        if (is_overflow(text.substr(mantissa_begin, mantissa_end - mantissa_begin), text.substr(mantissa_end)))
            return std::nullopt;
        value = 0.0;
    } else if (error != std::errc() || stop != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string group_thousands(std::int64_t value) {
    // Unsigned negation keeps the most negative value exact.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[32];
    int count = 0;
    // Digits come out lowest first, and the loop runs at least once so that zero gives "0".
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::string out;
    out.reserve(static_cast<std::size_t>(count + count / 3 + 1));
    if (value < 0) out += '-';
    for (int i = count - 1; i >= 0; --i) {
        out += digits[i];
        // The index counts the digits still to come, so 1234567 gets commas at 6 and 3:
        // "1,234,567".
        if (i > 0 && i % 3 == 0) out += ',';
    }
    return out;
}

std::string format_amount(std::string_view text) {
    const std::string_view t = utf8::trim_white_space(text);
    if (t.empty()) return {};

    // Plain integers first: exact beyond 2^53, leading zeros and a plus sign vanish.
    {
        std::size_t pos = (t[0] == '+' || t[0] == '-') ? 1 : 0;
        const bool negative = t[0] == '-';
        // The negative range reaches one further than the positive one, so -9223372036854775808
        // still takes the exact path.
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX};
        bool fits = pos < t.size();
        std::uint64_t magnitude = 0;
        for (; pos < t.size() && fits; ++pos) {
            if (!is_digit(t[pos])) {
                fits = false;
                break;
            }
            const auto digit = static_cast<std::uint64_t>(t[pos] - '0');
            // Tested before multiplying: at 922337203685477580 a further 8 exceeds the positive
            // limit and ends the loop, while a 7 still fits.
            if (magnitude > (limit - digit) / 10) fits = false;
            magnitude = magnitude * 10 + digit;
        }
        if (fits) {
            const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
            return group_thousands(value);
        }
    }

    const std::optional<double> number = read_finite_number(t);
    if (!number) return std::string(t);
    const double x = *number;
    const double magnitude = std::fabs(x);
    const std::size_t point = t.find('.');
    const std::size_t fraction_digits =
        point == std::string_view::npos ? 0 : std::min(t.find('.', point + 1), t.size()) - point - 1;
    // Integer parts from 2^63 and more than 18 fraction digits no longer fit the 64-bit
    // arithmetic below; such cells are shown as written.
    constexpr std::size_t MAX_FRACTION_DIGITS = 18;
    if (magnitude >= 9223372036854775808.0 || fraction_digits > MAX_FRACTION_DIGITS) return std::string(t);

    const auto integer = static_cast<std::int64_t>(magnitude);
    // The sign is written separately because the integer part can lose it: "-0.5" has the integer
    // part 0.
    std::string out = std::signbit(x) ? "-" : "";
    out += group_thousands(integer);
    if (fraction_digits > 0) {
        const double scale = std::pow(10.0, static_cast<double>(fraction_digits));
        // Rounding absorbs the binary error of the subtraction: "1234.56" leaves a little more or
        // less than 0.56, which scales to 56.
        const auto fraction = static_cast<std::int64_t>(std::round(scale * (magnitude - static_cast<double>(integer))));
        std::string digits = std::to_string(fraction);
        out += '.';
        // Restores zeros the integer dropped: "3.05" yields 5, padded to "05".
        if (digits.size() < fraction_digits) out.append(fraction_digits - digits.size(), '0');
        out += digits;
    }
    return out;
}

std::strong_ordering compare_cells(std::string_view a, std::string_view b, bool ascending) {
    const std::string_view ta = utf8::trim_white_space(a);
    const std::string_view tb = utf8::trim_white_space(b);
    std::strong_ordering order = std::strong_ordering::equal;
    const std::optional<double> na = read_finite_number(ta);
    const std::optional<double> nb = na ? read_finite_number(tb) : std::nullopt;
    // Two numbers compare by value, so "9" comes before "10"; if either cell is not a number both
    // compare as text, where "10" comes before "9a".
    if (na && nb) {
        order = *na < *nb ? std::strong_ordering::less : *na > *nb ? std::strong_ordering::greater : std::strong_ordering::equal;
    } else {
        order = ta.compare(tb) <=> 0;
    }
    // Comparing zero with the order swaps less and greater and leaves equal cells equal in both
    // directions.
    return ascending ? order : 0 <=> order;
}

// Number text: exact decimal rounding of 80-bit reals, the user-facing number
// form, radix text, strict parsing and column alignment.
#include "core/texts/Utils_str.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/KLocale.h"

// RoundToDigits and RoundToDecimals scale the frexp fraction by 2^64 and cast it to a 64-bit
// integer. A significand of more than 64 bits would lose its low bits in that cast.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

namespace kv {

namespace {

// Minimal unsigned big integer, little-endian 32-bit limbs; just enough for
// the exact quotient of a binary value by a power of ten.
class BigUInt {
public:
    explicit BigUInt(std::uint64_t v = 0) {
        if (v) {
            w_.push_back(static_cast<std::uint32_t>(v));
            if (v >> 32) w_.push_back(static_cast<std::uint32_t>(v >> 32));
        }
    }
    bool IsZero() const { return w_.empty(); }

    // Schoolbook multiplication by one limb. The largest product plus carry, (2^32-1)^2 +
    // (2^32-1), still fits 64 bits. m must not be 0, since the result would keep zero limbs at the
    // top and nothing trims them here.
    void MulSmall(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (auto& limb : w_) {
            std::uint64_t p = std::uint64_t(limb) * m + carry;
            limb = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) w_.push_back(static_cast<std::uint32_t>(carry));
    }
    // 5^13 is the largest power of five that fits a 32-bit limb, so big exponents go 13 at a time.
    // For n = 30 that is two rounds by 5^13 and one by 5^4 = 625.
    void MulPow5(int n) {
        constexpr std::uint32_t k5pow13 = 1220703125u; // 5^13
        for (; n >= 13; n -= 13) MulSmall(k5pow13);
        std::uint32_t m = 1;
        for (; n > 0; --n) m *= 5u;
        if (m != 1) MulSmall(m);
    }
    void ShiftLeft(unsigned bits) {
        if (IsZero() || bits == 0) return;
        unsigned limbs = bits / 32, rest = bits % 32;
        if (rest) {
            std::uint32_t carry = 0;
            for (auto& limb : w_) {
                std::uint32_t next = limb >> (32 - rest);
                limb = (limb << rest) | carry;
                carry = next;
            }
            if (carry) w_.push_back(carry);
        }
        w_.insert(w_.begin(), limbs, 0u);
    }
    void ShiftRight1() {
        for (std::size_t i = 0; i < w_.size(); ++i) {
            std::uint32_t hi = (i + 1 < w_.size()) ? (w_[i + 1] & 1u) : 0u;
            w_[i] = (w_[i] >> 1) | (hi << 31);
        }
        Trim();
    }
    // a <=> b
    friend int Compare(const BigUInt& a, const BigUInt& b) {
        if (a.w_.size() != b.w_.size()) return a.w_.size() < b.w_.size() ? -1 : 1;
        for (std::size_t i = a.w_.size(); i-- > 0;)
            if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
        return 0;
    }
    // this -= b, requires this >= b
    void Subtract(const BigUInt& b) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < w_.size(); ++i) {
            std::int64_t d = std::int64_t(w_[i]) - borrow - (i < b.w_.size() ? std::int64_t(b.w_[i]) : 0);
            borrow = d < 0 ? 1 : 0;
            w_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        Trim();
    }

private:
    void Trim() {
        while (!w_.empty() && w_.back() == 0) w_.pop_back();
    }
    // Zero is the empty vector, and otherwise the top limb is nonzero. Compare relies on this when
    // it decides by limb count first. Subtraction and right shift can clear top limbs, so both end
    // in Trim.
    std::vector<std::uint32_t> w_;
};

constexpr std::uint64_t Pow10u(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10u;
    return p;
}

// floor(num / den) when it is below 2^63; false when the quotient is larger.
// num becomes the remainder.
bool SmallQuotient(BigUInt& num, const BigUInt& den, std::uint64_t& q) {
    // Binary long division: starts at den * 2^63 and halves it at each step, so every halving is
    // exact. For 7 / 2 the divisor 4 fits at bit 1 and leaves 3, then 2 fits at bit 0 and leaves
    // 1, giving q = 3 with remainder 1. A refusal leaves num and q untouched.
    BigUInt shifted = den;
    shifted.ShiftLeft(63);
    if (Compare(num, shifted) >= 0) return false;
    q = 0;
    for (int bit = 62; bit >= 0; --bit) {
        shifted.ShiftRight1();
        if (Compare(num, shifted) >= 0) {
            num.Subtract(shifted);
            q |= std::uint64_t(1) << bit;
        }
    }
    return true;
}

} // namespace

DecimalDigits RoundToDigits(long double x, int digits) {
    if (digits < 1) digits = 1;
    // The upper limit keeps hi = 10^18 below 2^63, the bound of SmallQuotient; 10^19 would lie
    // above it.
    if (digits > 18) digits = 18;
    DecimalDigits r;
    r.negative = std::signbit(x);
    long double a = std::fabs(x);
    if (a == 0.0L || !std::isfinite(a)) {
        r.digits.assign(static_cast<std::size_t>(digits), '0');
        r.exponent = 0;
        return r;
    }
    // a = m * 2^e2 exactly, m a 64-bit integer.
    int e2 = 0;
    long double f = std::frexp(a, &e2); // [0.5, 1)
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 64));
    e2 -= 64;

    const std::uint64_t lo = Pow10u(digits - 1), hi = Pow10u(digits);
    int k = static_cast<int>(std::floor(std::log10(a))); // first-digit exponent, maybe off by one
    std::uint64_t q = 0;
    bool settled = false;
    BigUInt num, den;
    for (int attempt = 0; attempt < 8 && !settled; ++attempt) {
        // a / 10^s with s = k - digits + 1, as num / den.
        int s = k - digits + 1;
        // Both numbers are rebuilt on each attempt, because SmallQuotient overwrites num with the
        // remainder.
        num = BigUInt(m);
        den = BigUInt(1);
        if (s < 0) num.MulPow5(-s); else den.MulPow5(s);
        // 10^s is split into 5^s * 2^s, so the power of two merges with e2 into one shift. For 1.5
        // with 15 digits, s = -14: num is m * 5^14, den is 2^49 and q is 150000000000000.
        int twoExp = e2 - s;
        if (twoExp >= 0) num.ShiftLeft(static_cast<unsigned>(twoExp));
        else den.ShiftLeft(static_cast<unsigned>(-twoExp));
        // lo <= q < hi means that q has exactly the wanted number of digits. A k that is one too
        // low gives a digit too many, one too high a digit too few; the loop then moves k by one
        // and divides again.
        if (!SmallQuotient(num, den, q) || q >= hi) { ++k; continue; }
        if (q < lo) { --k; continue; }
        settled = true;
    }
    if (!settled) { // cannot happen for finite nonzero input; keep a defined result
        r.digits.assign(static_cast<std::size_t>(digits), '0');
        r.exponent = 0;
        return r;
    }
    // Round half to even on the remainder now in num.
    num.ShiftLeft(1);
    // num now holds twice the remainder, so comparing it with den tells whether the dropped part
    // is below, at or above one half. With one digit, 2.5 stays 2 and 3.5 becomes 4.
    int c = Compare(num, den);
    if (c > 0 || (c == 0 && (q & 1u))) {
        ++q;
        // Rounding up can add a digit: 9.96 to two digits gives q = 99, then 100, which is stored
        // as 10 with k raised from 0 to 1.
        if (q == hi) { q = lo; ++k; }
    }
    r.digits.assign(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        r.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + q % 10u);
        q /= 10u;
    }
    r.exponent = k;
    return r;
}

bool RoundToDecimals(long double x, int decimals, std::uint64_t& units) {
    if (decimals < 0) decimals = 0;
    units = 0;
    const long double a = std::fabs(x);
    if (a == 0.0L) return true;
    // A cheap estimate turns away numbers far too large before any big integer is built. The
    // margin of 0.5 leaves values near the limit to the exact test at the end.
    if (!std::isfinite(a) || std::log10(a) + decimals > 18.5L) return false;
    int e2 = 0;
    long double f = std::frexp(a, &e2);
    const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 64));
    e2 -= 64;
    // a * 10^decimals = m * 5^decimals * 2^(e2 + decimals), as num / den.
    BigUInt num(m), den(1);
    // decimals is not negative here, so the power of five belongs to num alone. For 0.125 and two
    // decimals the quotient is 12 with a remainder of exactly half, and the even 12 stays; 0.375
    // gives 38.
    num.MulPow5(decimals);
    const int twoExp = e2 + decimals;
    if (twoExp >= 0) num.ShiftLeft(static_cast<unsigned>(twoExp));
    else den.ShiftLeft(static_cast<unsigned>(-twoExp));
    std::uint64_t q = 0;
    if (!SmallQuotient(num, den, q)) return false;
    num.ShiftLeft(1);
    const int c = Compare(num, den);
    if (c > 0 || (c == 0 && (q & 1u))) ++q;
    if (q >= Pow10u(18)) return false;
    units = q;
    return true;
}

std::string ScientificNumberText(long double x, int digits) {
    if (digits < 2) digits = 2;
    if (digits > 18) digits = 18;
    DecimalDigits d = RoundToDigits(x, digits);
    bool neg = x < 0.0L; // -0 is not negative
    std::string s;
    s.reserve(static_cast<std::size_t>(digits) + 8);
    s += neg ? '-' : ' ';
    s += d.digits[0];
    s += '.';
    s.append(d.digits, 1, std::string::npos);
    s += 'E';
    int e = d.exponent;
    s += e < 0 ? '-' : '+';
    unsigned ae = static_cast<unsigned>(e < 0 ? -e : e);
    char buf[4];
    // Four digits hold any 80-bit decimal exponent (up to 4951 in magnitude), and FormatNumber
    // counts on this fixed width when it reads the exponent back from the end.
    for (int i = 3; i >= 0; --i) { buf[i] = static_cast<char>('0' + ae % 10u); ae /= 10u; }
    s.append(buf, 4);
    return s;
}

namespace {

// The fixed form of the 23-character scientific text s with exponent e.
std::string FixedNumberForm(std::string s, int e) {
    // Index 0 is the sign position, so zeros and the point go in from index 1 on. For 0.0015 (e =
    // -3) three zeros are put before the digits and the point lands at index 2, giving " 0.0015"
    // once the trailing zeros go.
    s.erase(2, 1); // the "."
    for (; e < 0; ++e) s.insert(1, 1, '0');
    s.insert(static_cast<std::size_t>(1 + e + 1), 1, '.');
    std::size_t ePos = s.find('E');
    std::size_t end = ePos;
    while (end > 0 && s[end - 1] == '0') --end;
    if (end > 0 && s[end - 1] == '.') --end;
    s.erase(end);
    return s;
}

// The exponent form of s, its mantissa truncated to fit maxLength.
std::string ExponentNumberForm(std::string s, int maxLength) {
    std::size_t ePos = s.find('E');
    std::size_t digits = ePos + 2;
    std::size_t zeros = 0;
    while (zeros < 4 && s[digits + zeros] == '0') ++zeros;
    // An exponent of zero disappears together with its E; otherwise only its leading zeros go, so
    // E+0007 becomes E+7.
    if (zeros == 4) s.erase(ePos);
    else s.erase(digits, zeros);

    std::size_t i = (zeros == 4 ? s.size() : ePos) - 1; // last mantissa digit
    // Cuts from the right end of the mantissa while the text is too long or the last digit is 0.
    // The point stops the loop, so the first digit and the exponent stay even when the result
    // still exceeds maxLength.
    while (s[i] != '.' && (static_cast<std::ptrdiff_t>(s.size()) > maxLength || s[i] == '0')) {
        s.erase(i, 1);
        --i;
    }
    if (s[i] == '.') s.erase(i, 1);
    return s;
}

} // namespace

std::string FormatNumber(int maxLength, long double x) {
    if (std::isnan(x)) return kNaNText;
    if (std::isinf(x)) return x > 0.0L ? "infinity" : "-infinity";
    std::string s = ScientificNumberText(x, 15);
    // e = the last 5 characters read as a signed integer
    const char* t = s.c_str() + s.size() - 5;
    int e = (t[1] - '0') * 1000 + (t[2] - '0') * 100 + (t[3] - '0') * 10 + (t[4] - '0');
    if (t[0] == '-') e = -e;
    if (e < -3 || e > 5) return ExponentNumberForm(s, maxLength);
    std::string fixed = FixedNumberForm(s, e);
    // The exponent form is taken only if it is really shorter. With maxLength 8, 123456.789 turns
    // from 11 characters into " 1.23E+5"; with maxLength 3, 123 stays " 123", because " 1E+2" is
    // longer.
    if (static_cast<std::ptrdiff_t>(fixed.size()) > maxLength) {
        std::string expo = ExponentNumberForm(s, maxLength);
        if (expo.size() < fixed.size()) return expo;
    }
    return fixed;
}

std::string NumberToText(long double x) { return FormatNumber(30, x); }

std::string IntToRadix(std::uint32_t value, int base) {
    if (base < 2 || base > 36) return std::string();
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (value == 0) return "0";
    char buf[32];
    int n = 0;
    const std::uint32_t b = static_cast<std::uint32_t>(base);
    while (value) {
        buf[n++] = kDigits[value % b];
        value /= b;
    }
    std::string r;
    r.reserve(static_cast<std::size_t>(n));
    while (n > 0) r += buf[--n];
    return r;
}

namespace {

[[noreturn]] void InvalidFloat() { throw EMathError("Invalid floating value"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

long double StrToExtended(std::string_view text) {
    // Check the grammar first: from_chars alone would accept "inf", "nan"
    // and hexadecimal forms.
    std::size_t i = 0, n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::size_t mantStart = i, intDigits = 0, fracDigits = 0;
    while (i < n && IsDigit(text[i])) { ++i; ++intDigits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) { ++i; ++fracDigits; }
    }
    if (intDigits + fracDigits == 0) InvalidFloat();
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && IsDigit(text[i])) { ++i; ++expDigits; }
        if (expDigits == 0) InvalidFloat();
    }
    if (i != n) InvalidFloat();

    // from_chars takes no "+": parse the unsigned part and apply the sign.
    std::string_view body = text.substr(mantStart);
    long double v = 0.0L;
    auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == body.data() + body.size()) return negative ? -v : v;
    if (res.ec != std::errc::result_out_of_range) InvalidFloat();
    // Out of range: a subnormal or zero result is a valid number; an overflow
    // denotes no 80-bit real.
    std::string copy(body);
    errno = 0;
    char* end = nullptr;
    // from_chars reports overflow and underflow with the same error code, so the text is parsed a
    // second time and an infinity marks the overflow. The copy supplies the terminating zero that
    // a string_view need not have.
    v = StrToLongDoubleC(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || std::isinf(v)) InvalidFloat();
    return negative ? -v : v;
}

namespace {
[[noreturn]] void TooLong(std::size_t len) {
    throw EConvertError("Error: string length>255, length=" + std::to_string(len));
}
} // namespace

std::string PadLeft(std::string_view text, int width) {
    if (text.size() >= 256) TooLong(text.size());
    std::string r;
    if (width > static_cast<int>(text.size())) r.assign(static_cast<std::size_t>(width) - text.size(), ' ');
    r += text;
    return r;
}

std::string AlignNumberText(std::string_view text, int width, int decimals) {
    std::string s = RemoveBlanksOutsideQuotes(text);
    if (s.size() >= 256) TooLong(s.size());
    const auto notANumber = [&s]() {
        throw EConvertError("Error: string \"" + s + "\" is not a number");
    };
    std::size_t p = s.find('.');
    std::size_t q = s.find_first_of("eE");
    if (p != std::string::npos && s.find('.', p + 1) != std::string::npos) notANumber();
    if (q != std::string::npos && s.find_first_of("eE", q + 1) != std::string::npos) notANumber();
    const long long n = static_cast<long long>(s.size());
    const long long d = decimals < 0 ? 0 : decimals;
    const long long W = width;
    if (p != std::string::npos) {
        const long long p1 = static_cast<long long>(p) + 1; // 1-based
        // Blanks stand in for missing decimals so that PadLeft puts the point in its column: "3.5"
        // with width 10 and 3 decimals gets two blanks behind it and five in front.
        const long long pad = d - (n - p1);
        for (long long i = 1; i <= pad && n + i < W; ++i) s += ' ';
        // Cut decimals beyond d (they end at the exponent when it follows).
        std::size_t fracEnd = (q != std::string::npos && q > p) ? q : static_cast<std::size_t>(n);
        std::size_t have = fracEnd - p - 1;
        if (have > static_cast<std::size_t>(d))
            s.erase(p + 1 + static_cast<std::size_t>(d), have - static_cast<std::size_t>(d));
    } else {
        for (long long i = 1; i <= d + 1 && n + i <= W; ++i) s += ' ';
    }
    return PadLeft(s, width);
}

} // namespace kv

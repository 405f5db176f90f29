/*
 * Formats doubles as text. ToDecimal turns each value into a Decimal of at most 17 significant
 * digits, already rounded to the requested precision. FloatToStrF then rounds it again to the
 * digits its format shows and hands it on: to FixedText for plain and grouped numbers, to
 * ExponentText for scientific notation, and to CurrencyText for the currency string and sign.
 * After each rounding the digit strings keep no trailing zeros, so positions past their end read
 * as '0' through DigitAt.
 */
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rtl {
namespace {

// A decimal value: digits without leading zeros (empty for zero) and the position
// of the decimal point relative to the first digit (value = 0.d1d2... * 10^exponent).
struct Decimal {
    bool negative = false;
    // For example, 123.45 gives "12345" with exponent 3, and 0.005 gives "5" with exponent -2.
    std::string digits;
    int exponent = 0;
};

void RoundToDecimals(Decimal& d, int decimals);

// The value's 17 significant digits, rounded half away from zero to `precision`.
Decimal ToDecimal(double value, int precision)
{
    Decimal d;
    d.negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0.0)
        return d;
    char buffer[64];
    // Sixteen fraction digits in scientific form give 17 significant digits, such as
    // "1.2345000000000000e+02".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16);
    const std::string text(buffer, r.ptr);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    // The written exponent counts from a point after the first digit, so one is added for the
    // 0.d1d2 form: "e+02" becomes 3.
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Allowing precision minus exponent decimals keeps exactly `precision` significant digits.
    RoundToDecimals(d, precision - d.exponent);
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the point.
void RoundToDecimals(Decimal& d, int decimals)
{
    // `keep` is the count of digits that stay. For example, "995" with exponent 1 (9.95) and one
    // decimal keeps 2. The third digit '5' rounds up, and the carry turns "99" into "100" with
    // exponent 2, which is trimmed to "1", that is 10.
    const int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // Here the first digit lies at least two places past the last kept one, so the value is below
    // half a unit and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // A zero value always carries exponent 0, which later tests and ExponentText rely on.
    if (d.digits.empty())
        d.exponent = 0;
}

char16_t DigitAt(const Decimal& d, int index)
{
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? static_cast<char16_t>(d.digits[static_cast<size_t>(index)])
                                                                   : u'0';
}

// Integer part (grouped when asked) and `decimals` fraction digits, without sign.
std::u16string FixedText(const Decimal& d, int decimals, bool grouped, const TFormatSettings& s)
{
    std::u16string out;
    // At least one integer digit is written; when the exponent is not positive the index -1 makes
    // it '0'.
    const int intDigits = std::max(d.exponent, 1);
    for (int i = 0; i < intDigits; ++i) {
        const int index = d.exponent <= 0 ? -1 : i;
        out += DigitAt(d, index);
        // `left` counts the integer digits still to come, so a separator falls before each group
        // of three: 1234567 becomes "1,234,567".
        const int left = intDigits - 1 - i;
        if (grouped && left > 0 && left % 3 == 0 && s.thousandSeparator != 0)
            out += s.thousandSeparator;
    }
    if (decimals > 0) {
        out += s.decimalSeparator;
        for (int i = 0; i < decimals; ++i)
            out += DigitAt(d, d.exponent + i);
    }
    return out;
}

std::u16string ExponentText(const Decimal& d, int mantissaDigits, bool trimZeros, int minExpDigits, bool plusSign,
                            const TFormatSettings& s)
{
    std::u16string out;
    out += DigitAt(d, 0);
    std::u16string frac;
    for (int i = 1; i < mantissaDigits; ++i)
        frac += DigitAt(d, i);
    if (trimZeros) {
        while (!frac.empty() && frac.back() == u'0')
            frac.pop_back();
    }
    if (!frac.empty()) {
        out += s.decimalSeparator;
        out += frac;
    }
    // The stored exponent belongs to the 0.d form, so one is taken off for the d.ddd form; zero
    // writes exponent 0.
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    out += u'E';
    if (exponent < 0)
        out += u'-';
    else if (plusSign)
        out += u'+';
    std::u16string expText = UIntToText(static_cast<uint64_t>(std::abs(exponent)));
    while (static_cast<int>(expText.size()) < minExpDigits)
        expText.insert(expText.begin(), u'0');
    return out + expText;
}

std::u16string CurrencyText(const std::u16string& number, bool negative, const TFormatSettings& s)
{
    const std::u16string& c = s.currencyString;
    if (!negative) {
        switch (s.currencyFormat) {
        case 1: return number + c;
        case 2: return c + u" " + number;
        case 3: return number + u" " + c;
        default: return c + number;
        }
    }
    // Code 1 and any code not listed take the default layout.
    switch (s.negCurrFormat) {
    case 0: return u"(" + c + number + u")";
    case 2: return c + u"-" + number;
    case 3: return c + number + u"-";
    case 4: return u"(" + number + c + u")";
    case 5: return u"-" + number + c;
    case 6: return number + u"-" + c;
    case 7: return number + c + u"-";
    case 8: return u"-" + number + u" " + c;
    case 9: return u"-" + c + u" " + number;
    case 10: return number + u" " + c + u"-";
    case 11: return c + u" " + number + u"-";
    case 12: return c + u" -" + number;
    case 13: return number + u"- " + c;
    case 14: return u"(" + c + u" " + number + u")";
    case 15: return u"(" + number + u" " + c + u")";
    default: return u"-" + c + number;
    }
}

} // namespace

std::u16string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& s)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";
    precision = std::clamp(precision, 1, 17);
    Decimal d = ToDecimal(value, precision);
    switch (format) {
    case TFloatFormat::General: {
        digits = std::clamp(digits, 0, 4);
        if (d.digits.empty())
            return u"0";
        const std::u16string sign = d.negative ? u"-" : u"";
        // An exponent below -4 means the value is under 0.00001; 0.00001 itself has exponent -4
        // and stays fixed.
        if (d.exponent > precision || d.exponent < -4)
            return sign + ExponentText(d, precision, true, digits, false, s);
        // The decimals are the digits past the point, for example 2 for "12345" with exponent 3.
        const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
        return sign + FixedText(d, decimals, false, s);
    }
    case TFloatFormat::Exponent: {
        digits = std::clamp(digits, 0, 4);
        const std::u16string sign = d.negative && !d.digits.empty() ? u"-" : u"";
        return sign + ExponentText(d, precision, false, digits, true, s);
    }
    case TFloatFormat::Fixed:
    case TFloatFormat::Number:
    case TFloatFormat::Currency: {
        digits = std::clamp(digits, 0, 18);
        // With more integer digits than the precision allows, the value is written in scientific
        // form with no padding of the exponent digits.
        if (d.exponent > precision) {
            const std::u16string sign = d.negative ? u"-" : u"";
            return sign + ExponentText(d, precision, false, 0, true, s);
        }
        RoundToDecimals(d, digits);
        // Checked after the rounding, because a small negative value can round to zero.
        const bool negative = d.negative && !d.digits.empty(); // no "-0.00"
        const std::u16string number = FixedText(d, digits, format != TFloatFormat::Fixed, s);
        if (format == TFloatFormat::Currency)
            return CurrencyText(number, negative, s);
        return negative ? u"-" + number : number;
    }
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace rtl

#include "platform/vcl/SysUtils.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>

namespace vcl {

namespace {
QLocale CollationLocale()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QCollator& Collator(bool caseSensitive)
{
    // One per thread: a collator is not shared between threads.
    thread_local QCollator sensitive = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c(CollationLocale());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseSensitive ? sensitive : insensitive;
}

QStringView View(std::u16string_view s) { return QStringView(s.data(), static_cast<qsizetype>(s.size())); }

int Sign(int v) { return (v > 0) - (v < 0); }
} // namespace

namespace {

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

int AnsiCompareStr(std::u16string_view a, std::u16string_view b)
{
    // Texts alike up to two different ASCII digits (numbered names: "Payment 1041" and
    // "Payment 1187") are told apart by them in every locale's collation: the common
    // part weighs the same on both sides, and digits are never ignored, never part of
    // a contraction with what stands before them and keep their order 0 to 9.
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    if (i < common && IsAsciiDigit(a[i]) && IsAsciiDigit(b[i]))
        return a[i] < b[i] ? -1 : 1;
    return Sign(Collator(true).compare(View(a), View(b)));
}

int AnsiCompareText(std::u16string_view a, std::u16string_view b)
{
    return Sign(Collator(false).compare(View(a), View(b)));
}

std::u16string AnsiUpperCase(std::u16string_view text) { return View(text).toString().toUpper().toStdU16String(); }

bool IsLetterOrDecimalDigit(char32_t codePoint)
{
    switch (QChar::category(static_cast<char32_t>(codePoint))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit: return true;
    default: return false;
    }
}

} // namespace vcl

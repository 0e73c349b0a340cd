#include "foundation/Numbers.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace {

// The locale's reading of the text without group separators: the value and whether it was accepted.
double ReadIn(QLocale locale, QStringView text, bool& ok) {
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale.toDouble(text, &ok);
}

// The plain form files mostly hold ("-1.5e-05"), read without a locale; none for any other text.
std::optional<double> ReadPlain(QStringView text) {
    constexpr qsizetype Longest = 40;
    if (text.isEmpty() || text.size() > Longest) return std::nullopt;
    char latin[Longest];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f) return std::nullopt;
        latin[i] = static_cast<char>(c);
    }
    const char* end = latin + text.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(latin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ReadTypedNumber(QStringView text, bool* notFinite) {
    const QStringView trimmed = text.trimmed();
    bool beyond = false;
    for (const QLocale& locale : {QLocale(), QLocale::c()}) {
        bool ok = false;
        const double value = ReadIn(locale, trimmed, ok);
        if (ok && std::isfinite(value)) {
            if (notFinite) *notFinite = false;
            return value;
        }
        // A refused text reads as 0, one beyond a double as an infinity.
        beyond = beyond || !std::isfinite(value);
    }
    if (notFinite) *notFinite = beyond;
    return std::nullopt;
}

std::optional<double> ReadFileNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    std::optional<double> value = ReadPlain(trimmed);
    if (!value) {
        bool ok = false;
        const double read = ReadIn(QLocale::c(), trimmed, ok);
        if (ok) value = read;
    }
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

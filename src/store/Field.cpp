/*
 * Describes one column of a TRecordSet and reaches its current-row value only through that record
 * set's fieldValue and setFieldValue. convert turns a value into the column's type and raises
 * EKelvoError naming the field; checked adds checkLength and checkRange on top of it. plainText
 * gives text that does not depend on the locale. format and displayText apply the display or edit
 * pattern and the locale's decimal point, and displayText caches its last result in m_shown.
 * FormatGeneral and FormatFloat produce the number texts used in messages and patterns, and the
 * setters return the field so calls can be chained.
 */
#include "store/Field.h"

#include "foundation/Errors.h"
#include "foundation/Numbers.h"
#include "store/RecordSet.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A value as an error text shows it: a long one cut to a few dozen characters.
QString Shown(const QString& text) {
    // Example: a 45-character value is shown as its first 40 characters followed by "...".
    constexpr int MaxShown = 40;
    return text.size() <= MaxShown ? text : text.left(MaxShown) + u"..."_s;
}

// Rewrites C's exponent form ("1e-06") into the data layer's ("1E-6").
QString DelphiExponent(QString text) {
    // Example: "1e-06" splits into "1" and "-06", loses the sign and leading zero, and becomes
    // "1E-6"; "1e+20" becomes "1E20". The loop keeps one digit, so "1e+00" gives "1E0".
    const qsizetype e = text.indexOf(u'e');
    if (e < 0) return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(u'-');
    if (exponent.startsWith(u'-') || exponent.startsWith(u'+')) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + (negative ? u"-"_s : QString()) + exponent;
}

// A number held as a double is read directly; anything else goes through the variant's conversion.
double AsDouble(const QVariant& value) {
    return value.typeId() == QMetaType::Double ? *static_cast<const double*>(value.constData()) : value.toDouble();
}

// Picks the form as printf's %g does: exponent form below 1E-4 or at precision digits and above.
// Example with precision 15: 0.00001234 gives "1.23400000000000e-05", its mantissa is trimmed to
// "1.234", and the result is "1.234E-5"; 123.5 gives "123.5".
QString GeneralDigits(double value, int precision) {
    // Zero is answered first because log10 of 0 is minus infinity.
    if (value == 0) return u"0"_s;
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    QString text;
    if (exponent < -4 || exponent >= precision) {
        text = QString::number(value, 'e', precision - 1);
        const qsizetype e = text.indexOf(u'e');
        QString mantissa = text.left(e);
        if (mantissa.contains(u'.')) {
            while (mantissa.endsWith(u'0'))
                mantissa.chop(1);
            if (mantissa.endsWith(u'.')) mantissa.chop(1);
        }
        text = DelphiExponent(mantissa + text.mid(e));
    } else {
        text = QString::number(value, 'g', precision);
        // Rounding to the precision can carry into the next power of ten. Example:
        // 999999999999999.9 has exponent 14 but 'g' with 15 digits prints "1e+15", which becomes
        // "1E15".
        if (text.contains(u'e')) text = DelphiExponent(text);
    }
    return text;
}

} // namespace

QString FormatGeneral(double value) { return GeneralDigits(value, 15); }

// In the pattern, zeros before the '.' set the minimum integer digits, zeros after it the minimum
// fraction digits, and the length after it the maximum. Example: "0.0#" with 2.5 prints "2.50",
// trims that to "2.5" and then uses the locale's point.
QString FormatFloat(const QString& pattern, double value) {
    const QChar point = QLocale().decimalPoint().at(0);
    if (pattern.startsWith(u'g')) {
        QString text = GeneralDigits(value, pattern.mid(1).toInt());
        return text.replace(u'.', point);
    }
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPattern = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPattern = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int minFrac = static_cast<int>(fracPattern.count(u'0'));
    const int maxFrac = static_cast<int>(fracPattern.size());
    const int minInt = static_cast<int>(intPattern.count(u'0'));

    // The absolute value is formatted so the sign can be added at the end only when a nonzero
    // digit remains.
    QString text = QString::number(std::fabs(value), 'f', maxFrac);
    QString intPart = text;
    QString fracPart;
    if (const qsizetype p = text.indexOf(u'.'); p >= 0) {
        intPart = text.left(p);
        fracPart = text.mid(p + 1);
    }
    while (fracPart.size() > minFrac && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // With no required integer digit, "#.##" prints 0.5 as ".5"; if 0 leaves no digits at all, the
    // text falls back to "0".
    if (intPart == u"0"_s && minInt == 0) intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    QString result = intPart;
    if (!fracPart.isEmpty()) result += point + fracPart;
    if (result.isEmpty()) result = u"0"_s;
    static const QRegularExpression nonZeroDigit(u"[1-9]"_s);
    // Keeps a negative number that rounds to zeros from showing as "-0.00": -0.001 with "0.00"
    // gives "0.00".
    const bool allZero = !result.contains(nonZeroDigit);
    if (value < 0 && !allZero) result.prepend(u'-');
    return result;
}

TField::TField(TRecordSet* recordSet, const QString& name, TFieldType type, int size)
    : m_recordSet(recordSet), m_name(name), m_type(type), m_size(size) {}

bool TField::isNumeric() const {
    return m_type == TFieldType::Integer || m_type == TFieldType::SmallInt || m_type == TFieldType::Float;
}

TField& TField::setRequired(bool required) {
    m_required = required;
    return *this;
}

TField& TField::setRange(double minValue, double maxValue) {
    m_min = minValue;
    m_max = maxValue;
    return *this;
}

TField& TField::setDisplayFormat(const QString& format) {
    m_displayFormat = format;
    m_shown.reset();
    return *this;
}

TField& TField::setEditFormat(const QString& format) {
    m_editFormat = format;
    return *this;
}

TField& TField::setDisplayLabel(const QString& label) {
    m_label = label;
    return *this;
}

TField& TField::setDisplayWidth(int width) {
    m_displayWidth = width;
    return *this;
}

TField& TField::setCalculated(bool calculated) {
    m_calculated = calculated;
    return *this;
}

TField& TField::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    return *this;
}

// The field holds no value of its own; every read goes to the record set's current row.
QVariant TField::value() const { return m_recordSet->fieldValue(*this); }

bool TField::isNull() const { return value().isNull(); }

QString TField::asString() const { return plainText(value()); }

int TField::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    // A Float rounds with the current rounding mode, by default to nearest with ties to even, so
    // 2.5 gives 2.
    if (m_type == TFieldType::Float) return static_cast<int>(std::nearbyint(v.toDouble()));
    return convert(v).toInt();
}

double TField::asFloat() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (m_type == TFieldType::String) {
        if (const std::optional<double> d = ReadTypedNumber(v.toString())) return *d;
        throw EKelvoError(u"'%1' is not a valid floating point value for field '%2'"_s.arg(
            Shown(v.toString()), displayName()));
    }
    return v.toDouble();
}

bool TField::asBoolean() const {
    const QVariant v = value();
    if (v.isNull()) return false;
    if (m_type == TFieldType::Boolean) return v.toBool();
    // A temporary Boolean field with the same record set and name lets convert apply the Boolean
    // text rules to a value of another type. Example: "yes" in a String field reads true, while
    // "maybe" throws.
    TField probe(m_recordSet, m_name, TFieldType::Boolean, 0);
    return probe.convert(v).toBool();
}

QDateTime TField::asDateTime() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    TField probe(m_recordSet, m_name, TFieldType::DateTime, 0);
    return probe.convert(v).toDateTime();
}

QString TField::displayText() const {
    const QVariant v = value();
    const QChar point = QLocale().decimalPoint().at(0);
    // Type and null-ness are compared as well as the value, because QVariant can treat values of
    // different types as equal. The decimal point is compared so that a change of locale rebuilds
    // the text.
    if (m_shown && m_shown->point == point && m_shown->value.typeId() == v.typeId() &&
        m_shown->value.isNull() == v.isNull() && m_shown->value == v)
        return m_shown->text;
    m_shown = TShownText{v, point, format(v, m_displayFormat)};
    return m_shown->text;
}

QString TField::editText() const { return format(value(), m_editFormat); }

void TField::setValue(const QVariant& value) { m_recordSet->setFieldValue(*this, value); }

void TField::setAsString(const QString& text) {
    // An empty entry in a number, boolean or date field becomes null instead of failing
    // conversion; a String field stores the empty text.
    if (text.isEmpty() && m_type != TFieldType::String) {
        clear();
        return;
    }
    setValue(text);
}

QVariant TField::convert(const QVariant& value) const {
    if (value.isNull()) return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // The text without its surrounding blanks, read only by the branches that parse it.
    const auto text = [&value] { return QStringView(*static_cast<const QString*>(value.constData())).trimmed(); };
    switch (m_type) {
    case TFieldType::String: {
        if (isText) {
            checkLength(*static_cast<const QString*>(value.constData()));
            return value;
        }
        // A double is stored as FormatGeneral text, so 1e-6 becomes "1E-6", and a boolean as
        // "True" or "False".
        const QString s = value.typeId() == QMetaType::Bool ? (value.toBool() ? u"True"_s : u"False"_s)
                          : value.typeId() == QMetaType::Double ? FormatGeneral(value.toDouble())
                                                                 : value.toString();
        checkLength(s);
        return s;
    }
    case TFieldType::Integer:
    case TFieldType::SmallInt: {
        // A whole number fits when the column's type holds it: 16 bits for a small integer, else 32.
        const double limit = m_type == TFieldType::SmallInt ? 32767 : 2147483647;
        double d = 0;
        if (isText) {
            bool ok = false;
            // Text must be a whole number after trimming: " 42 " passes, "12.0" is refused with
            // the integer message, and "40000" for a SmallInt fails the range test below.
            d = static_cast<double>(text().toLongLong(&ok));
            if (!ok)
                throw EKelvoError(u"'%1' is not a valid integer value for field '%2'"_s.arg(
                    Shown(value.toString()), displayName()));
        } else {
            // A number that is not text is rounded, so 2.6 is stored as 3 in an Integer field.
            d = std::nearbyint(AsDouble(value));
        }
        if (!std::isfinite(d) || d > limit || d < -limit - 1) throw NotFitting(value);
        return static_cast<int>(d);
    }
    case TFieldType::Float: {
        if (isText) {
            bool notFinite = false;
            // ReadTypedNumber's notFinite flag chooses between the message for a value that does
            // not fit and the one for text that is not a number.
            if (const std::optional<double> d = ReadTypedNumber(text(), &notFinite)) return *d;
            if (notFinite) throw NotFitting(value);
            throw EKelvoError(u"'%1' is not a valid floating point value for field '%2'"_s.arg(
                Shown(value.toString()), displayName()));
        }
        const double d = AsDouble(value);
        if (!std::isfinite(d)) throw NotFitting(value);
        return d;
    }
    case TFieldType::Boolean: {
        if (isText) {
            // Case-insensitive after trimming: true, yes and 1, or false, no and 0; any other text
            // is refused.
            const QString t = text().toString().toLower();
            if (t == u"true"_s || t == u"yes"_s || t == u"1"_s) return true;
            if (t == u"false"_s || t == u"no"_s || t == u"0"_s) return false;
            throw EKelvoError(
                u"'%1' is not a valid boolean value for field '%2'"_s.arg(Shown(value.toString()), displayName()));
        }
        return value.toBool();
    }
    case TFieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime) return value;
        if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
        const QString stamp = value.toString().trimmed();
        // ISO form is tried first, then the space-separated form that plainText writes, so
        // plainText's output reads back.
        QDateTime dt = QDateTime::fromString(stamp, Qt::ISODate);
        if (!dt.isValid()) dt = QDateTime::fromString(stamp, u"yyyy-MM-dd HH:mm:ss"_s);
        if (!dt.isValid()) throw EKelvoError(u"'%1' is not a valid date and time"_s.arg(Shown(value.toString())));
        return dt;
    }
    }
    return value;
}

QVariant TField::checked(const QVariant& value) const {
    QVariant converted = convert(value);
    // The range is checked on the converted value, so the text "5" is tested as the number 5.
    checkRange(converted);
    return converted;
}

void TField::checkLength(const QString& text) const {
    // A size of 0 or less means no limit.
    if (m_size > 0 && text.size() > m_size)
        throw EKelvoError(
            u"'%1' is too long for field '%2' (at most %3 characters)"_s.arg(Shown(text), displayName()).arg(m_size));
}

// Not-a-number, infinity and numbers beyond what the field's column holds.
EKelvoError TField::NotFitting(const QVariant& value) const {
    return EKelvoError(u"'%1' is not a valid value for field '%2'"_s.arg(
        Shown(value.typeId() == QMetaType::QString ? value.toString().trimmed() : value.toString()), displayName()));
}

void TField::checkRange(const QVariant& value) const {
    // A converted value is empty only as an invalid variant.
    if (!value.isValid() || !isNumeric()) return;
    const double v = AsDouble(value);
    // A number too small for a double's full precision reaches no model: it is refused, not rounded to 0.
    if (std::fpclassify(v) == FP_SUBNORMAL) throw NotFitting(value);
    // Both bounds 0 mean no range was set, so only the subnormal test applies.
    if (m_min == 0 && m_max == 0) return;
    if (v >= m_min && v <= m_max) return;
    // Whole-number fields print their bounds as integers: range 1 to 10 with 12 reports "12 ...
    // The allowed range is 1 to 10". Float fields use FormatGeneral.
    if (isWholeNumber())
        throw EKelvoError(u"%1 is not a valid value for field '%2'. The allowed range is %3 to %4"_s.arg(
            QString::number(value.toLongLong()), displayName(), QString::number(qint64(m_min)),
            QString::number(qint64(m_max))));
    throw EKelvoError(u"%1 is not a valid value for field '%2'. The allowed range is %3 to %4"_s.arg(
        FormatGeneral(v), displayName(), FormatGeneral(m_min), FormatGeneral(m_max)));
}

// Uses the same text whatever the locale: '.' as the decimal point and dates as "yyyy-MM-dd
// HH:mm:ss".
QString TField::plainText(const QVariant& value) const {
    if (value.isNull()) return {};
    switch (m_type) {
    case TFieldType::Float: return FormatGeneral(value.toDouble());
    case TFieldType::Boolean: return value.toBool() ? u"True"_s : u"False"_s;
    case TFieldType::DateTime: return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default: return value.toString();
    }
}

QString TField::format(const QVariant& value, const QString& pattern) const {
    if (value.isNull()) return {};
    // A pattern also applies to Integer and SmallInt fields, which are formatted through a double.
    if (isNumeric() && !pattern.isEmpty()) return FormatFloat(pattern, value.toDouble());
    // With no pattern, a Float shows its general text with the locale's point, such as "0,5" where
    // the point is a comma.
    if (m_type == TFieldType::Float) return plainText(value).replace(u'.', QLocale().decimalPoint().at(0));
    // A date without a time of day is shown as a date.
    if (m_type == TFieldType::DateTime) {
        QDateTime stamp;
        try {
            // A stored text that does not parse as a date is shown as it stands instead of raising
            // an error.
            stamp = convert(value).toDateTime();
        } catch (const EKelvoError&) {
            return plainText(value);
        }
        // Only exactly midnight counts, so a stamp at 00:00:01 keeps its time.
        if (stamp.time() == QTime(0, 0)) return stamp.toString(u"yyyy-MM-dd"_s);
    }
    return plainText(value);
}

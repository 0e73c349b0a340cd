#include "support/DefaultLocale.h"
#include "support/QStringPrinter.h"

#include "foundation/Numbers.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double Refused = std::numeric_limits<double>::quiet_NaN();

struct TCase {
    QString text;
    double german;  // read under de_DE; NaN: refused
    double british; // read under en_GB
};

// Expects the reading of the text under the locale: the value, or none where the case is refused.
void ExpectRead(const std::optional<double>& read, double expected, const QString& text, const char* locale) {
    SCOPED_TRACE(text.toStdString() + " under " + locale);
    if (std::isnan(expected)) {
        EXPECT_FALSE(read.has_value()) << "read as " << read.value_or(0);
    } else {
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, expected);
    }
}

} // namespace

TEST(Numbers, ATypedNumberIsReadInTheUsersFormatThenWithAPointAndNoSeparatorScalesIt) {
    const TCase cases[] = {
        {u"12,5"_s, 12.5, Refused},
        {u"12.5"_s, 12.5, 12.5},
        {u"12.500"_s, 12.5, 12.5},
        {u"0,050"_s, 0.05, Refused},
        {u"0.050"_s, 0.05, 0.05},
        {u"12,500"_s, 12.5, Refused},
        {u"1.234,5"_s, Refused, Refused},
        {u"1,234.5"_s, Refused, Refused},
        {u"1.234.567"_s, Refused, Refused},
        {u"100"_s, 100, 100},
        {u"-5"_s, -5, -5},
        {u"  7,25 \t"_s, 7.25, Refused},
        {u" 7.25 "_s, 7.25, 7.25},
        {u"1,5E-6"_s, 1.5e-6, Refused},
        {u"1.5e-6"_s, 1.5e-6, 1.5e-6},
        {u""_s, Refused, Refused},
        {u"   "_s, Refused, Refused},
        {u"nan"_s, Refused, Refused},
        {u"inf"_s, Refused, Refused},
        {u"-inf"_s, Refused, Refused},
        {u"1e999"_s, Refused, Refused},
        {u"0x10"_s, Refused, Refused},
        {u"12 m"_s, Refused, Refused},
        {u"12,5,0"_s, Refused, Refused},
        {u"ten"_s, Refused, Refused},
    };
    for (const TCase& c : cases) {
        {
            const TDefaultLocale german(German());
            ExpectRead(ReadTypedNumber(c.text), c.german, c.text, "de_DE");
        }
        const TDefaultLocale british(British());
        ExpectRead(ReadTypedNumber(c.text), c.british, c.text, "en_GB");
    }
}

TEST(Numbers, ATypedNumberTellsWhetherItWasANumberThatIsNotFinite) {
    const struct {
        QString text;
        bool notFinite;
    } cases[] = {
        {u"nan"_s, true},   {u" inf "_s, true},   {u"-inf"_s, true}, {u"1e999"_s, true},
        {u"12.5"_s, false}, {u"nannan"_s, false}, {u""_s, false},    {u"0x10"_s, false},
    };
    for (const QLocale& locale : {German(), British()}) {
        const TDefaultLocale user(locale);
        for (const auto& c : cases) {
            bool notFinite = !c.notFinite;
            ReadTypedNumber(c.text, &notFinite);
            EXPECT_EQ(notFinite, c.notFinite)
                << c.text.toStdString() << " under " << locale.name().toStdString();
        }
    }
}

TEST(Numbers, AFileNumberHasADecimalPointWhateverTheUsersFormat) {
    const struct {
        QString text;
        double value; // NaN: refused
    } cases[] = {
        {u"12.5"_s, 12.5},        {u"12.500"_s, 12.5},
        {u"-1.5e-05"_s, -1.5e-5}, {u"+3"_s, 3},
        {u" 0.050 "_s, 0.05},     {u".5"_s, 0.5},
        {u"12,5"_s, Refused},     {u"0,050"_s, Refused},
        {u"12,500"_s, Refused},   {u"1,234.5"_s, Refused},
        {u""_s, Refused},         {u"nan"_s, Refused},
        {u"inf"_s, Refused},      {u"-infinity"_s, Refused},
        {u"1e999"_s, Refused},    {u"0x10"_s, Refused},
        {u"12 m"_s, Refused},     {u"0."_s + QString(41, u'0') + u"125"_s, 1.25e-42},
    };
    for (const QLocale& locale : {German(), British()}) {
        const TDefaultLocale user(locale);
        for (const auto& c : cases)
            ExpectRead(ReadFileNumber(c.text), c.value, c.text, locale.name().toLatin1().constData());
    }
}

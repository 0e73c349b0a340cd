/*
 * Tests that a typed number is read in the user's locale and a file number always with a decimal
 * point. Each reading happens while a TDefaultLocale for German or British is alive. The case
 * tables come from NumberCases, and a NaN in a table marks a text that must be refused. The second
 * test also checks the flag that tells whether a refused text was a number that is not finite.
 */
#include "support/DefaultLocale.h"
#include "support/NumberCases.h"
#include "support/QStringPrinter.h"

#include "foundation/Numbers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Expects the reading of the text under the locale: the value, or none where the case is refused.
void ExpectRead(const std::optional<double>& read, double expected, const QString& text, const char* locale) {
    SCOPED_TRACE(text.toStdString() + " under " + locale);
    // A NaN cannot be compared with EXPECT_EQ, so it stands for "no value expected".
    if (std::isnan(expected)) {
        // value_or(0) serves only to print what was wrongly read; it is never compared.
        EXPECT_FALSE(read.has_value()) << "read as " << read.value_or(0);
    } else {
        // ASSERT rather than EXPECT, so that *read below is never taken on an empty optional.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, expected);
    }
}

} // namespace

TEST(Numbers, ATypedNumberIsReadInTheUsersFormatThenWithAPointAndNoSeparatorScalesIt) {
    for (const TTypedNumberCase& c : TypedNumberCases()) {
        {
            // The braces end the German locale before the British one is set, so the two never
            // overlap.
            const TDefaultLocale german(German());
            ExpectRead(ReadTypedNumber(c.text), c.german, c.text, "de_DE");
        }
        const TDefaultLocale british(British());
        ExpectRead(ReadTypedNumber(c.text), c.british, c.text, "en_GB");
    }
}

// "1e999" overflows a double and counts as not finite, while "nannan", "0x10" and the empty text
// are not numbers at all, so their flag stays false.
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
            // The flag starts opposite to the expected answer, so the check fails if
            // ReadTypedNumber never writes it.
            bool notFinite = !c.notFinite;
            ReadTypedNumber(c.text, &notFinite);
            EXPECT_EQ(notFinite, c.notFinite)
                << c.text.toStdString() << " under " << locale.name().toStdString();
        }
    }
}

TEST(Numbers, AFileNumberHasADecimalPointWhateverTheUsersFormat) {
    for (const QLocale& locale : {German(), British()}) {
        const TDefaultLocale user(locale);
        for (const TFileNumberCase& c : FileNumberCases())
            ExpectRead(ReadFileNumber(c.text), c.value, c.text, locale.name().toLatin1().constData());
    }
}

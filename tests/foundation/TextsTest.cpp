/*
 * Table tests for text helpers: padding, reading and writing run numbers, metabolite run IDs,
 * short run codes, blank codes, fixed byte fields and invalid name characters. Each case gives an
 * input and the exact result expected.
 */
#include "support/QStringPrinter.h"

#include "foundation/Utils.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Per the table, shorter text is padded with spaces, longer text is cut to n, and zero or a
// negative n gives an empty text.
TEST(Texts, PadRight) {
    const struct {
        QString text;
        int n;
        QString padded;
    } cases[] = {
        {u"abc"_s, 5, u"abc  "_s}, {u"abcdef"_s, 3, u"abc"_s}, {u"abc"_s, 3, u"abc"_s},
        {u"abc"_s, 0, {}},         {u"abc"_s, -2, {}},         {{}, 2, u"  "_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadRight(c.text, c.n), c.padded) << c.text.toStdString() << " to " << c.n;
}

// Per the table, a leading space, a letter among the first digits or an empty ID gives -1, while
// digits alone are read.
TEST(Texts, RunNumbers) {
    const struct {
        QString runId;
        int number;
    } numbers[] = {
        {u"00012d_pa"_s, 12}, {u"abcded_pa"_s, -1},      {u"12"_s, 12},        {{}, -1},
        {u"0001xd_pa"_s, -1}, {u"123456p_m1"_s, 123456}, {u" 0012d_pa"_s, -1},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(RunNumberOf(c.runId), c.number) << c.runId.toStdString();

    // Per the table, the number is padded to five digits and followed by a letter for the code,
    // which is matched regardless of case. Without a code no letter is added, six digits are kept
    // whole, and an unknown code gives "xxxxx".
    const struct {
        int number;
        QString code;
        QString text;
    } texts[] = {
        {12, u"focus_ditch"_s, u"00012d"_s},
        {7, u"focus_pond"_s, u"00007p"_s},
        {12, u"FOCUS_STREAM"_s, u"00012s"_s},
        {123456, {}, u"123456"_s},
        {0, {}, u"00000"_s},
        {12, u"focus"_s, u"xxxxx"_s},
    };
    for (const auto& c : texts)
        EXPECT_EQ(RunNumberText(c.number, c.code), c.text) << c.number << " " << c.code.toStdString();
}

// Which run is a metabolite's, and a run ID renumbered, also past five digits where the eighth character
// no longer tells the parent's runs from the metabolites'.
TEST(Texts, MetaboliteRunsAndRenumberedRunIds) {
    const struct {
        QString runId;
        bool metabolite;
        int number;
        QString renumbered;
    } cases[] = {
        {u"00012d_pa"_s, false, 7, u"00007d_pa"_s},    {u"00012d_m1"_s, true, 7, u"00007d_m1"_s},
        {u"00012p_m2"_s, true, 123456, u"123456p_m2"_s}, {u"123456s_pa"_s, false, 3, u"00003s_pa"_s},
        {u"123456s_m1"_s, true, 1234567, u"1234567s_m1"_s}, {u"00012d_PA"_s, false, 12, u"00012d_PA"_s},
    };
    // Renumbering keeps the letter and the suffix and widens the ID past five digits. Reading the
    // renumbered ID must give the new number back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runId.toStdString());
        EXPECT_EQ(IsMetaboliteRunId(c.runId), c.metabolite);
        EXPECT_EQ(WithRunNumber(c.runId, c.number), c.renumbered);
        EXPECT_EQ(RunNumberOf(WithRunNumber(c.runId, c.number)), c.number);
    }
}

// Per the table, "_pa" becomes "_0" and "_mN" becomes "_N". An unknown, upper-case or short suffix
// leaves only the underscore, and an ID without one is unchanged.
TEST(Texts, ShortRunCode) {
    const struct {
        QString runId;
        QString code;
    } cases[] = {
        {u"00012d_pa"_s, u"00012d_0"_s}, {u"00012d_m1"_s, u"00012d_1"_s},   {u"00012p_m2"_s, u"00012p_2"_s},
        {u"00012d_xy"_s, u"00012d_"_s},  {u"00012d_PA"_s, u"00012d_"_s},    {u"00012d_p"_s, u"00012d_"_s},
        {u"0001"_s, u"0001"_s},          {u"123456p_m1"_s, u"123456p_1"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortRunCode(c.runId), c.code) << c.runId.toStdString();
}

// Per the table, empty text, text of NULs only and text starting with four NULs are blank; three
// NULs and a letter, or four spaces, are not.
TEST(Texts, BlankCodes) {
    const QChar nul(u'\0');
    const struct {
        QString text;
        bool blank;
    } cases[] = {
        {{}, true},
        {QString(4, nul) + u"ABC"_s, true},
        {QString(3, nul) + u"X"_s, false},
        {u"ABCD"_s, false},
        {QString(2, nul), true},
        {u"    "_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBlankCode(c.text), c.blank) << c.text.toStdString();
}

TEST(Texts, FillFixedFieldWritesOnlyItsField) {
    const struct {
        QString text;
        QByteArray field;
    } cases[] = {
        {u"abc"_s, "abc   "},
        {{}, "      "},
        {u"abcdefgh"_s, "abcdef"},
        {u"d\u00e9j\u00e0"_s, "d\xe9j\xe0  "},
    };
    for (const auto& c : cases) {
        // The Z bytes on both sides of the field must survive, showing that nothing outside it is
        // written.
        QByteArray buffer(10, 'Z');
        FillFixedField(buffer.data() + 2, 5, c.text);
        EXPECT_EQ(buffer, "ZZ" + c.field + "ZZ") << c.text.toStdString();
    }
}

// A non-ASCII letter and the empty name are valid; each of the 14 characters below, space
// included, makes a name invalid.
TEST(Texts, InvalidNameCharacters) {
    for (const QString& valid : {u"abc_1"_s, u"a-b"_s, QString(), u"\u00e4rger"_s})
        EXPECT_FALSE(HasInvalidNameChar(valid)) << valid.toStdString();
    const QString invalid = u" /\\()><*:\"|,.?"_s;
    ASSERT_EQ(invalid.size(), 14);
    for (QChar c : invalid)
        EXPECT_TRUE(HasInvalidNameChar(u"a"_s + c + u"b"_s)) << QString(c).toStdString();
}

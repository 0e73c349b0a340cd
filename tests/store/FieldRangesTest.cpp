/*
 * Checks the numeric ranges of the run, application, defaults and substance tables in three ways.
 * Every stored numeric field must have a range or be listed in OwnRule. Every value that a shipped
 * substance, its default patterns or a new substance holds must be accepted again by its field.
 * Chosen values at the ends of ranges must be taken, or refused with their exact message. SetUp
 * makes the SHIPn copies and FRESH, which the tests open by code through dm, and ui collects the
 * messages so each test can demand none or exactly one.
 */
#include "foundation/Errors.h"
#include "store/Locate.h"
#include "store/SubstanceTestBase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The numeric fields that keep their own rule with its own message instead of a range: the number of
// applications, the mitigation, the metabolite scheme's fractions, and keys the system assigns.
const QStringList OwnRule = {u"ProjectID"_s,      u"NumberOfApps"_s,   u"ApplicationSchemeID"_s,
                             u"BufferDistance"_s, u"DriftReduction"_s, u"ApplicationNr"_s,
                             u"dtr121a"_s,        u"dtr131a"_s,        u"dtr231a"_s};

// Every substance the installation ships, and a new one with its defaults, copied unlocked (their default
// patterns with them) so that the editor's path can set each of their values again.
class FieldRangesTest : public TSubstanceTest {
protected:
    void SetUp() override {
        TSubstanceTest::SetUp();
        // The rest of SetUp depends on the base SetUp, so it stops after a fatal failure there.
        if (HasFatalFailure()) return;
        shipped = Codes(u"SELECT SubstanceCode FROM Substances WHERE Locked = 1"_s);
        ASSERT_FALSE(shipped.isEmpty());
        ASSERT_TRUE(dm->OpenSubstanceTables());
        // Inserting FRESH must raise no message, showing its defaults fit their ranges; even after
        // UndoSubstance and closing, one Substance_PRZM row for FRESH is expected to stay stored.
        dm->InsertSubstance(u"FRESH"_s, u"fresh"_s);
        ASSERT_TRUE(ui.Take().isEmpty()) << "a new substance takes its defaults";
        dm->UndoSubstance();
        dm->CloseSubstanceTables();
        ASSERT_EQ(1, Count(u"Substance_PRZM"_s, u"FRESH"_s));
        int n = 0;
        // Copies are named SHIP1, SHIP2 and so on in the order the query returns the codes, and
        // Clone is told from IsParent whether each source is a parent.
        for (const QString& code : std::as_const(shipped)) {
            const bool parent = Stored(u"Substances"_s, code, u"IsParent"_s).toBool();
            Clone(code, u"SHIP%1"_s.arg(++n), parent);
            copies << u"SHIP%1"_s.arg(n);
        }
    }

    // Text of the first column of each row the query returns.
    QStringList Codes(const QString& sql) {
        QStringList codes;
        for (const TSqlRow& row : dm->dbKelvoADO.Select(sql).rows)
            codes << row[0].toString();
        return codes;
    }

    QStringList shipped;
    QStringList copies;
};

// Calculated fields are left out, so only numeric fields that hold a set value are checked.
bool IsNumeric(const TField& field) {
    return field.isNumeric() && !field.calculated();
}

TEST_F(FieldRangesTest, EveryStoredNumberHasARangeOrItsOwnRule) {
    const TTable* tables[] = {&dm->tblRuns,           &dm->tblApplications,   &dm->tblDefaults,
                              &dm->tblSubstances,     &dm->tblSubstancesMacro, &dm->tblSubstancesPRZM};
    int ranged = 0;
    for (const TTable* table : tables)
        for (int i = 0; i < table->fieldCount(); ++i) {
            const TField& field = table->field(i);
            // A range of 0 to 0 means no range, so a field with both ends at zero is reported as
            // taking any number.
            if (!IsNumeric(field) || OwnRule.contains(field.fieldName())) continue;
            EXPECT_TRUE(field.minValue() != 0 || field.maxValue() != 0)
                << table->tableName().toStdString() << "." << field.fieldName().toStdString() << " takes any number";
            // The range must also be ordered, with the low end below the high end.
            EXPECT_LT(field.minValue(), field.maxValue()) << field.fieldName().toStdString();
            ++ranged;
        }
    // The floor keeps the test from passing after checking only a few fields.
    EXPECT_GT(ranged, 90);
}

// A too tight range refuses a value Kelvo ships or gives a new substance: each is set again through the
// substance editor's path and must be taken without a message.
TEST_F(FieldRangesTest, EveryShippedSubstanceValueAndEveryDefaultIsTakenByItsField) {
    TTable* tables[] = {&dm->tblSubstances, &dm->tblSubstancesMacro, &dm->tblSubstancesPRZM};
    int values = 0;
    // FRESH is added to the copies so that a new substance's defaults are checked as well.
    for (const QString& code : copies + QStringList{u"FRESH"_s}) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(dm->OpenSubstanceAt(code));
        for (TTable* table : tables)
            for (int i = 0; i < table->fieldCount(); ++i) {
                TField& field = table->field(i);
                // A null field has no value to set again.
                if (!IsNumeric(field) || field.isNull()) continue;
                const double value = field.asFloat();
                // Setting the value the field already holds must succeed and leave it unchanged;
                // any refusal message in ui is printed to show why.
                EXPECT_TRUE(dm->SetFieldValue(*table, field.fieldName(), value))
                    << field.fieldName().toStdString() << " = " << value << ": "
                    << ui.TakeTexts().join(u' ').toStdString();
                EXPECT_EQ(value, field.asFloat()) << field.fieldName().toStdString();
                ++values;
            }
        dm->UndoSubstance();
        dm->CloseSubstanceTables();
    }
    EXPECT_TRUE(ui.TakeTexts().isEmpty());
    // At least half of 100 values per substance: with, for example, 3 copies plus FRESH that is
    // 100 * 4 / 2 = 200.
    EXPECT_GT(values, 100 * (copies.size() + 1) / 2);
}

TEST_F(FieldRangesTest, EveryShippedDefaultPatternIsTakenByItsFields) {
    int rows = 0;
    for (const QString& code : std::as_const(copies)) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_TRUE(dm->OpenSubstanceAt(code));
        ASSERT_TRUE(dm->OpenDefaults());
        TTable& defaults = dm->tblDefaults;
        // Each default row is put in edit, each non-null numeric value is set back, and the edit
        // is cancelled so nothing is posted; a refusal here would show as a throw from setValue.
        for (defaults.first(); !defaults.eof(); defaults.next()) {
            defaults.edit();
            for (int i = 0; i < defaults.fieldCount(); ++i) {
                TField& field = defaults.field(i);
                if (!IsNumeric(field) || field.isNull()) continue;
                const QVariant value = field.value();
                EXPECT_NO_THROW(field.setValue(value)) << field.fieldName().toStdString() << " = "
                                                       << value.toString().toStdString();
            }
            defaults.cancel();
            ++rows;
        }
        dm->tblDefaults.close();
        dm->UndoSubstance();
        dm->CloseSubstanceTables();
    }
    // A refusal would also have left a message in ui, so none may remain.
    EXPECT_TRUE(ui.TakeTexts().isEmpty());
    EXPECT_GT(rows, 0);
}

// Where a field's range ends and what the refusal says; a number too small for a double's precision is
// refused even where 0 is allowed.
TEST_F(FieldRangesTest, RangesEndWhereTheModelFilesEnd) {
    // The cases set values on PAR directly; UndoSubstance at the end is meant to drop the values
    // that were taken.
    ASSERT_TRUE(dm->OpenSubstanceAt(u"PAR"_s));
    // Standard refusal text: the value and field as printed, then the two ends of the range.
    const auto range = [](const QString& value, const QString& field, const QString& low, const QString& high) {
        return u"%1 is not a valid value for field '%2'. The allowed range is %3 to %4"_s.arg(value, field, low,
                                                                                              high);
    };
    struct TCase {
        int table;
        QString field;
        double value;
        QString refusal; // empty when taken
    };
    // The refusal names the field as the table spells it (subSource appears as SubSource). 1e-320
    // lies below the smallest normal double and gets a message with no range, even though 0 is
    // taken. 1e308 is printed as 1E308. dtr121a and dtr131a keep their own fraction message, while
    // dtr231a takes 1.0005 and dtr121b takes 1.5.
    const TCase cases[] = {
        {0, u"CofDifAirRef"_s, -5, range(u"-5"_s, u"CofDifAirRef"_s, u"0"_s, u"0.9999999"_s)},
        {0, u"CofDifAirRef"_s, 0.9999999, {}},
        {0, u"CofDifAirRef"_s, 1, range(u"1"_s, u"CofDifAirRef"_s, u"0"_s, u"0.9999999"_s)},
        {0, u"ExpFre"_s, 2.01, range(u"2.01"_s, u"ExpFre"_s, u"0.1"_s, u"2"_s)},
        {0, u"ConLiqRefSol"_s, 0, range(u"0"_s, u"ConLiqRefSol"_s, u"0.01"_s, u"100"_s)},
        {0, u"KsorMph"_s, -1, range(u"-1"_s, u"KsorMph"_s, u"0"_s, u"10000000"_s)},
        {0, u"subSource"_s, 4, range(u"4"_s, u"SubSource"_s, u"1"_s, u"3"_s)},
        {1, u"halflife"_s, 0, {}},
        {1, u"halflife"_s, 1e-320, u"'1e-320' is not a valid value for field 'halflife'"_s},
        {1, u"Koc"_s, 17240000, {}},
        {1, u"pf"_s, 8, range(u"8"_s, u"pf"_s, u"0"_s, u"7"_s)},
        {1, u"freund"_s, 0, {}},
        {1, u"freund"_s, 10000, range(u"10000"_s, u"freund"_s, u"0"_s, u"9999.99"_s)},
        {1, u"fconvert"_s, 1.0005, {}},
        {1, u"fconvert"_s, 1.001, range(u"1.001"_s, u"fconvert"_s, u"0"_s, u"1.0005"_s)},
        {2, u"drate1a"_s, -1, range(u"-1"_s, u"drate1a"_s, u"0"_s, u"1000"_s)},
        {2, u"drate1a"_s, 1e308, range(u"1E308"_s, u"drate1a"_s, u"0"_s, u"1000"_s)},
        {2, u"drate1a"_s, 1e-300, {}},
        {2, u"drate2a"_s, 9999.99, {}},
        {2, u"drate2a"_s, 10000, range(u"10000"_s, u"drate2a"_s, u"0"_s, u"9999.99"_s)},
        {2, u"q10fac"_s, -1, range(u"-1"_s, u"q10fac"_s, u"0"_s, u"9999.99"_s)},
        {2, u"mseff"_s, 999.999, {}},
        {2, u"mseff"_s, 1000, range(u"1000"_s, u"mseff"_s, u"0"_s, u"999.999"_s)},
        {2, u"dtr121a"_s, 1.5, u"Invalid fraction. Enter a number between 0 and 1."_s},
        {2, u"dtr131a"_s, -0.5, u"Invalid fraction. Enter a number between 0 and 1."_s},
        {2, u"dtr231a"_s, 1.0005, {}},
        {2, u"dtr121b"_s, 1.5, {}},
        {2, u"napp"_s, 8, {}},
        {2, u"napp"_s, -5, range(u"-5"_s, u"napp"_s, u"0"_s, u"8"_s)},
        {2, u"napp"_s, 9, range(u"9"_s, u"napp"_s, u"0"_s, u"8"_s)},
        {2, u"kdtyp"_s, 99, range(u"99"_s, u"kdtyp"_s, u"0"_s, u"9"_s)},
        {2, u"dknum"_s, 999, {}},
        {2, u"dknum"_s, 1000, range(u"1000"_s, u"dknum"_s, u"0"_s, u"999"_s)},
        {2, u"iset1"_s, -1, range(u"-1"_s, u"iset1"_s, u"0"_s, u"9"_s)},
        {2, u"iset1"_s, 10, range(u"10"_s, u"iset1"_s, u"0"_s, u"9"_s)},
        {2, u"iset2"_s, 0, {}},
        {2, u"icombo3"_s, 5, range(u"5"_s, u"icombo3"_s, u"0"_s, u"4"_s)},
        {2, u"iqfac"_s, 2, range(u"2"_s, u"iqfac"_s, u"0"_s, u"1"_s)},
        {2, u"mslab"_s, 100.5, range(u"100.5"_s, u"mslab"_s, u"0"_s, u"100"_s)},
    };
    // Indexed by TCase::table: 0 is Substances, 1 is Macro and 2 is PRZM.
    TTable* tables[] = {&dm->tblSubstances, &dm->tblSubstancesMacro, &dm->tblSubstancesPRZM};
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.field + u' ' + QString::number(c.value)).toStdString());
        TRecordSet& rs = *tables[c.table];
        // Kept so that a refused case can show the field still holds its earlier value.
        const QVariant before = rs.fieldByName(c.field).value();
        // SetFieldValue returns true when the value is taken, and a case expects that exactly when
        // it gives no refusal text.
        EXPECT_EQ(c.refusal.isEmpty(), dm->SetFieldValue(rs, c.field, c.value));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(ui.TakeTexts().isEmpty());
            EXPECT_EQ(c.value, rs.fieldByName(c.field).asFloat());
        } else {
            // A refusal raises exactly this one message and leaves the field as it was.
            EXPECT_EQ(ui.TakeTexts(), QStringList{c.refusal});
            EXPECT_EQ(before, rs.fieldByName(c.field).value());
        }
    }
    dm->UndoSubstance();
}

} // namespace

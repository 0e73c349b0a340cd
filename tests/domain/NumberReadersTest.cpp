#include "domain/MetaboliteScheme.h"
#include "domain/SubstanceExchangeFormat.h"
#include "domain/SubstanceImport.h"
#include "drift/DriftCalculation.h"
#include "drift/Mitigation.h"
#include "foundation/Errors.h"
#include "store/DataModuleKelvoADO.h"
#include "store/ScenarioDatabaseBuilder.h"
#include "support/DataModuleTest.h"
#include "support/DefaultLocale.h"
#include "support/NumberCases.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A substance whose MolEntVap (-1000000 to 1000000 J/mol) takes the text, as a substance file gives it.
QString SubstanceFile(const QString& molEntVap) {
    return u"SubstanceCode,IsParent,Name,MolMass,SlbWatRef,DT50WatRef,DT50SedRef,vap,halflife,Kom,MolEntVap\n"
           u"N1,1,New,250,1,10,10,1e-5,20,100,\"%1\"\n"_s.arg(molEntVap);
}

// What a reader made of a text: the number, or the refusal.
struct TVerdict {
    std::optional<double> value;
    QString refusal;
};

TVerdict VerdictOf(const std::function<double()>& read) {
    try {
        return {read(), {}};
    } catch (const EKelvoError& e) {
        return {std::nullopt, e.Message()};
    }
}

void ExpectVerdict(const TVerdict& verdict, double expected, const char* reader) {
    SCOPED_TRACE(reader);
    if (std::isnan(expected)) {
        EXPECT_FALSE(verdict.value.has_value()) << "read as " << verdict.value.value_or(0);
        EXPECT_FALSE(verdict.refusal.isEmpty());
    } else {
        ASSERT_TRUE(verdict.value.has_value()) << verdict.refusal.toStdString();
        EXPECT_EQ(*verdict.value, expected);
    }
}

class NumberReadersTest : public TDataModuleTest {
protected:
    void Import(const QString& molEntVap) {
        ImportSubstances(*dm, ReadSubstanceFile(SubstanceFile(molEntVap).toUtf8(), u"lib.csv"_s), {});
    }
    void DeleteUserSubstances() {
        dm->dbKelvoADO.Execute(u"DELETE FROM Substances WHERE NOT COALESCE(Locked, 0)"_s);
    }
    QVariant StoredMolEntVap() {
        return dm->dbKelvoADO.Select(u"SELECT MolEntVap FROM Substances WHERE SubstanceCode = 'N1'"_s)
            .rows.value(0)
            .value(0);
    }
};

// Every reader of a typed number reads each text as the others do, under a comma-decimal and a
// point-decimal format alike: the record sets' fields, the drift calculator's numbers and its mitigation
// distance, the Step 4 buffer and the metabolite fractions.
TEST_F(NumberReadersTest, EveryReaderOfATypedNumberGivesTheSameVerdict) {
    Import(u"95000"_s);
    ASSERT_TRUE(dm->OpenSubstanceAt(u"N1"_s));
    TField& field = dm->tblSubstances.fieldByName(u"MolEntVap"_s);
    TDriftCalculation calculation(*dm);
    for (const QLocale& locale : {German(), British()}) {
        const TDefaultLocale user(locale);
        for (const TTypedNumberCase& c : TypedNumberCases()) {
            SCOPED_TRACE(c.text.toStdString() + " under " + locale.name().toStdString());
            const double expected = locale == German() ? c.german : c.british;
            ExpectVerdict(VerdictOf([&] { return ReadNumber(c.text); }), expected, "drift calculator");
            ExpectVerdict(VerdictOf([&] { return ValidateFraction(c.text, false); }), expected, "fraction");
            // An empty distance or field has a meaning of its own: the FOCUS distances, no value.
            if (c.text.trimmed().isEmpty()) continue;
            ExpectVerdict(VerdictOf([&] { return *calculation.ReadMitigation(c.text); }), expected,
                          "mitigation distance");
            ExpectVerdict(VerdictOf([&] { return *ReadDistance(c.text, 0); }), expected, "buffer");
            dm->tblSubstances.edit();
            ExpectVerdict(VerdictOf([&] {
                              field.setAsString(c.text);
                              return field.asFloat();
                          }),
                          expected, "field");
            if (std::isnan(expected)) EXPECT_EQ(field.asFloat(), 95000) << "a refused text changes nothing";
            dm->tblSubstances.cancel();
        }
    }
}

// Every reader of a number a file holds reads each text as the others do, whatever the user's format: the
// substance import and the reference data the scenario database is built from.
TEST_F(NumberReadersTest, EveryReaderOfAFileNumberGivesTheSameVerdictWhateverTheUsersFormat) {
    for (const QLocale& locale : {German(), British()}) {
        const TDefaultLocale user(locale);
        for (const TFileNumberCase& c : FileNumberCases()) {
            SCOPED_TRACE(c.text.toStdString() + " under " + locale.name().toStdString());
            // An empty cell is no value.
            if (c.text.trimmed().isEmpty()) continue;
            ExpectVerdict(VerdictOf([&] {
                              const QVariant value = CsvCellValue(c.text, u"REAL"_s);
                              EXPECT_EQ(value.typeId(), QMetaType::Double);
                              return value.toDouble();
                          }),
                          c.value, "reference data");
            const TVerdict imported = VerdictOf([&] {
                Import(c.text);
                return StoredMolEntVap().toDouble();
            });
            ExpectVerdict(imported, c.value, "substance import");
            if (!imported.value) {
                EXPECT_TRUE(imported.refusal.contains(u"field MolEntVap"_s) &&
                            imported.refusal.contains(u"not a number"_s))
                    << imported.refusal.toStdString();
                EXPECT_FALSE(StoredMolEntVap().isValid()) << "a refused file writes nothing";
            }
            DeleteUserSubstances();
        }
    }
}

} // namespace

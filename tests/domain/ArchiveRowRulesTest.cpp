/*
 * Checks that CheckArchiveRows refuses a row value its column cannot hold (a number that is not
 * finite, text in an integer or boolean field, an integer too large for its column, a number
 * outside its allowed range) with an EKelvoError naming the source, table, row, field and value.
 * Each case is one table checked alone. Row counts of three tables, taken before and after all
 * cases, show that a refused check stores nothing.
 */
#include "domain/ArchiveRowRules.h"
#include "foundation/Errors.h"
#include "store/DataModuleKelvoADO.h"
#include "support/DataModuleTest.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using ArchiveRowRulesTest = TDataModuleTest;

// The tables the runs editor does not show take the type and size of their columns, and no number that is
// not finite; nothing is written either way.
TEST_F(ArchiveRowRulesTest, AValueItsColumnCannotHoldIsRefusedNamingIt) {
    // One table to check and the whole message its refusal must carry.
    struct TCase {
        TTableData table;
        QString message;
    };
    // NaN and infinity appear in the messages as "nan" and "-inf".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCase cases[] = {
        {{u"SimulationParameters"_s, {u"RunID"_s, u"ThicknessSedimentOutput"_s}, {{u"00001d_pa"_s, nan}}},
         u"a.kelvo.zip: project.json: table SimulationParameters, row 1, field ThicknessSedimentOutput, value "
         u"\"nan\": not a finite number"_s},
        {{u"ToxswaApplications"_s, {u"SchemeID"_s, u"Rate"_s}, {{1, 0.5}, {1, -inf}}},
         u"a.kelvo.zip: project.json: table ToxswaApplications, row 2, field Rate, value \"-inf\": not a finite "
         u"number"_s},
        {{u"ApplicationSchemes"_s, {u"ApplicationSchemeID"_s, u"EndDistanceDrift"_s}, {{1, u"far"_s}}},
         u"a.kelvo.zip: project.json: table ApplicationSchemes, row 1, field EndDistanceDrift, value \"far\": 'far' "
         u"is not a valid integer value for field 'EndDistanceDrift'"_s},
        {{u"MapxProject"_s, {u"MapID"_s, u"ProjectID"_s}, {{1, qlonglong(1000000000000)}}},
         u"a.kelvo.zip: project.json: table MapxProject, row 1, field ProjectID, value \"1000000000000\": "
         u"'1000000000000' is not a valid value for field 'ProjectID'"_s},
        {{u"ToxswaMap"_s, {u"MapID"_s, u"Focus"_s}, {{1, u"maybe"_s}}},
         u"a.kelvo.zip: project.json: table ToxswaMap, row 1, field Focus, value \"maybe\": 'maybe' is not a valid "
         u"boolean value for field 'Focus'"_s},
        {{u"Applications"_s, {u"ApplicationNr"_s, u"RunID"_s, u"Depi"_s}, {{1, u"00001d_pa"_s, 31.0}}},
         u"a.kelvo.zip: project.json: table Applications, row 1, field Depi, value \"31\": 31 is not a valid value "
         u"for field 'Depi'. The allowed range is 0 to 30"_s},
    };
    // One row of three counts, so a single comparison covers every table a case could write to.
    const auto counts = [this] {
        return dm->dbKelvoADO.Select(u"SELECT (SELECT COUNT(*) FROM SimulationParameters), (SELECT COUNT(*) FROM "
                                     u"ToxswaApplications), (SELECT COUNT(*) FROM MapxProject)"_s)
            .rows;
    };
    const auto before = counts();
    for (const TCase& c : cases) {
        // Names the table of a failing case, since several cases share one loop.
        SCOPED_TRACE(c.table.name.toStdString());
        try {
            // The third argument becomes the message's prefix. Rows count from 1:
            // ToxswaApplications' first row {1, 0.5} passes and its second is reported as row 2.
            CheckArchiveRows(*dm, {c.table}, u"a.kelvo.zip: project.json"_s);
            // Reached only when CheckArchiveRows returns without throwing.
            ADD_FAILURE() << "not refused";
        } catch (const EKelvoError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Compared after every case, so a write by any refused check shows up here.
    EXPECT_EQ(counts(), before);
    // The same tables with values their columns hold pass.
    CheckArchiveRows(*dm,
                     {{u"SimulationParameters"_s, {u"RunID"_s, u"ThicknessSedimentOutput"_s}, {{u"00001d_pa"_s, 0.05}}},
                      {u"ToxswaMap"_s, {u"MapID"_s, u"Focus"_s}, {{1, true}}}},
                     u"a.kelvo.zip: project.json"_s);
}

} // namespace

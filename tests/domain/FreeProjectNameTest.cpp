#include "domain/FreeProjectName.h"
#include "support/DataModuleTest.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class FreeProjectNameTest : public TDataModuleTest {
protected:
    void Store(const QString& table, const QString& name) {
        dm->dbKelvoADO.Execute(u"INSERT INTO %1 (Name) VALUES (?)"_s.arg(table), {name});
    }
};

// The name offered for a taken one is the first free of NAME_2, NAME_3, …, cut to the longest name; a
// project or a TOXSWA map of the name in any letter case takes it; a name no suffix mends gets none.
TEST_F(FreeProjectNameTest, OffersTheFirstFreeNumberedNameWithinTheLongestName) {
    Store(u"Projects"_s, u"Beta"_s);
    Store(u"Projects"_s, u"Gamma"_s);
    Store(u"Projects"_s, u"gamma_2"_s);
    Store(u"ToxswaMap"_s, u"GAMMA_3"_s);
    Store(u"Projects"_s, u"Twenty_characters_ab"_s);
    Store(u"Projects"_s, u"Nine"_s);
    for (int n = 2; n <= 9; ++n)
        Store(u"Projects"_s, u"Nine_%1"_s.arg(n));
    Store(u"Projects"_s, u"Nineteen_characters"_s);
    for (int n = 2; n <= 9; ++n)
        Store(u"Projects"_s, u"Nineteen_character_%1"_s.arg(n));
    const auto names = [this] { return dm->dbKelvoADO.Select(u"SELECT Name FROM Projects ORDER BY Name"_s).rows; };
    const auto before = names();
    const struct {
        QString name;
        QString offered;
    } cases[] = {
        {u"Free"_s, u"Free"_s},
        {u"Beta"_s, u"Beta_2"_s},
        {u"BETA"_s, u"BETA_2"_s},
        {u"Gamma"_s, u"Gamma_4"_s},
        {u"Twenty_characters_ab"_s, u"Twenty_characters__2"_s},
        {u"Nine"_s, u"Nine_10"_s},
        {u"Nineteen_characters"_s, u"Nineteen_characte_10"_s},
        {u"a/b"_s, QString()},
        {u"Twenty_one_characters"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.offered, FreeProjectName(c.name)) << c.name.toStdString();
    EXPECT_EQ(before, names()) << "nothing stored";
}

} // namespace

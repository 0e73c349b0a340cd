/*
 * Reads the Steps 1-2 inputs of a parent and of the metabolites in its scheme from the library.
 * TStoredValues loads one substance's row joined with its Steps 1-2 values, and it refuses by
 * column name each value the calculation needs but lacks. ReadSteps12Substances rejects a code
 * that is not a parent, naming the parents that form it as ParentsOf finds them. It then reads the
 * scheme's metabolites one by one, and the first missing value raises.
 */
#include "domain/Steps12Substances.h"

#include "domain/MetaboliteScheme.h"
#include "foundation/Errors.h"
#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The values of one substance by their column names; a column without a value is absent.
class TStoredValues {
public:
    TStoredValues(TdmKelvoADO& dm, const QString& code) {
        // The LEFT JOIN keeps a substance that has no Steps 1-2 values. Its v columns come back
        // null and are refused only when Needed asks for them.
        const TSqlResult result = dm.dbKelvoADO.Select(
            u"SELECT s.SubstanceCode, s.IsParent, s.MolMass, s.SlbWatRef, v.Koc, v.DT50System, v.DT50Soil, "
            u"v.DT50Water, v.DT50Sediment, v.MaxWaterSediment, v.MaxSoil FROM Substances s "
            u"LEFT JOIN Substance_Steps12 v USING (SubstanceCode) WHERE s.SubstanceCode = ?"_s,
            {code});
        if (result.rows.isEmpty())
            throw EKelvoError(u"The substance \"%1\" is not in the library"_s.arg(code));
        // Only the first row is used, keyed by the result's column names.
        for (qsizetype i = 0; i < result.columns.size(); ++i)
            m_values.insert(result.columns[i], result.rows[0][i]);
        // Code holds the library's spelling, which messages and results use in place of the
        // caller's.
        Code = m_values.value(u"SubstanceCode"_s).toString();
    }

    QString Code;

    bool IsParent() const { return m_values.value(u"IsParent"_s).toBool(); }

    // The value of a column the calculation needs, refused by name when not given.
    double Needed(const QString& column) const {
        const QVariant value = m_values.value(column);
        // A null value, or one of blanks only, counts as missing. Example: with no Koc for SUB1,
        // the error reads "SUB1: Steps 1-2 value Koc is missing".
        if (value.isNull() || value.toString().trimmed().isEmpty())
            throw EKelvoError(u"%1: Steps 1-2 value %2 is missing"_s.arg(Code, column));
        return value.toDouble();
    }

private:
    QHash<QString, QVariant> m_values;
};

TSteps12Substance SubstanceOf(const TStoredValues& stored, bool withMolarMass) {
    TSteps12Substance substance;
    substance.Code = stored.Code;
    substance.Koc = stored.Needed(u"Koc"_s);
    substance.DT50System = stored.Needed(u"DT50System"_s);
    substance.Solubility = stored.Needed(u"SlbWatRef"_s);
    // The molar mass is read only when the caller asks for it, so a parent without metabolites may
    // lack one.
    if (withMolarMass) substance.MolarMass = stored.Needed(u"MolMass"_s);
    return substance;
}

// The parents whose scheme forms a metabolite.
QStringList ParentsOf(TdmKelvoADO& dm, const QString& code) {
    QStringList parents;
    // The parents are listed only for the refusal message. A metabolite named in either slot
    // counts.
    for (const TSqlRow& row :
         dm.dbKelvoADO
             .Select(u"SELECT SubstanceCode FROM Substances WHERE IsParent AND (MetSubCode1 = ? OR MetSubCode2 = ?) "
                     u"ORDER BY SubstanceCode"_s,
                     {code, code})
             .rows)
        parents << row[0].toString();
    return parents;
}

} // namespace

TSteps12Substances ReadSteps12Substances(TdmKelvoADO& dm, const QString& code) {
    const TStoredValues parent(dm, code);
    if (!parent.IsParent()) {
        const QStringList parents = ParentsOf(dm, parent.Code);
        throw EKelvoError(
            parents.isEmpty()
                ? u"%1 is a metabolite without its parent: Steps 1-2 assess a metabolite with the parent that "
                  u"forms it, and no parent of the library names %1 in its metabolite scheme"_s.arg(parent.Code)
                : u"%1 is a metabolite: Steps 1-2 assess a metabolite with the parent that forms it; give the "
                  u"parent's code (%2)"_s.arg(parent.Code, parents.join(u", "_s)));
    }
    const TMetaboliteScheme scheme = StoredMetaboliteScheme(dm, parent.Code);
    QStringList metaboliteCodes;
    // Scheme 2 adds the first metabolite, and scheme 3 adds the second as well. An empty code is
    // skipped, so scheme 3 with one code gives one metabolite.
    if (scheme.scheme >= 2 && !scheme.metabolite1.isEmpty()) metaboliteCodes << scheme.metabolite1;
    if (scheme.scheme >= 3 && !scheme.metabolite2.isEmpty()) metaboliteCodes << scheme.metabolite2;

    TSteps12Substances substances;
    // The parent's molar mass is needed only when at least one metabolite follows.
    substances.Parent = SubstanceOf(parent, !metaboliteCodes.isEmpty());
    substances.Parent.DT50Soil = parent.Needed(u"DT50Soil"_s);
    substances.Parent.DT50Water = parent.Needed(u"DT50Water"_s);
    substances.Parent.DT50Sediment = parent.Needed(u"DT50Sediment"_s);
    for (const QString& metaboliteCode : metaboliteCodes) {
        // Each metabolite is read as a substance of its own, so a code that is not in the library
        // raises just as it does for the parent.
        const TStoredValues stored(dm, metaboliteCode);
        TSteps12Metabolite metabolite;
        metabolite.Substance = SubstanceOf(stored, true);
        metabolite.MaxWaterSediment = stored.Needed(u"MaxWaterSediment"_s);
        metabolite.MaxSoil = stored.Needed(u"MaxSoil"_s);
        substances.Metabolites << metabolite;
    }
    return substances;
}

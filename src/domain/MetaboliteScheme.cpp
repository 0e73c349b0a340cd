/*
 * Reads, edits, checks and stores a parent substance's metabolite scheme. A scheme is a code from
 * 1 to 4 (icombo3), one or two metabolites, and each step's fraction as text in two forms: a molar
 * PRZM fraction and a mass MACRO fraction, the latter being the metabolite's conversion factor.
 * ReadMetaboliteScheme reads from the open record sets and StoredMetaboliteScheme reads with one
 * SQL query, and both build the scheme through SchemeOf. ChooseMetabolite and EnterFraction edit a
 * scheme and keep its two fraction forms in step. ApplyMetaboliteScheme must run
 * MetaboliteSchemeRefusal's checks before it writes the record sets and defers the conversion
 * factors.
 */
#include "domain/MetaboliteScheme.h"

#include "foundation/Errors.h"
#include "foundation/Numbers.h"
#include "store/DataModuleKelvoADO.h"
#include "store/FractionRule.h"

#include <QLocale>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// These messages are shared by the checks and the editing functions.
const QString SelectMetabolite = u"Select a metabolite."_s;
const QString EnterFractionFirst = u"First enter a fraction."_s;
const QString SelectDifferent = u"Select 2 different metabolites."_s;
const QString TooHeavy = u"Molecular Mass of metabolite > parent."_s;
const QString NotANumber = u"Invalid fraction. Enter a correct numeric value"_s;

// Makes the substance current in the substance record sets; a current one keeps its pending edits.
void MakeCurrent(TdmKelvoADO& dm, const QString& code) {
    // The early return needs all three record sets open. A matching code on tblSubstances is then
    // taken to hold for the other two.
    const bool open =
        dm.tblSubstances.active() && dm.tblSubstancesMacro.active() && dm.tblSubstancesPRZM.active();
    if (open && !dm.tblSubstances.isEmpty() &&
        dm.tblSubstances.fieldByName(u"SubstanceCode"_s).asString() == code)
        return;
    if (!dm.OpenSubstanceAt(code)) throw EKelvoError(u"Substance: "_s + code + u" not found"_s);
}

// This reads the current row, so MakeCurrent must have placed the parent first.
double ParentMass(const TdmKelvoADO& dm) {
    return dm.tblSubstances.fieldByName(u"MolMass"_s).asFloat();
}

// Both masses must be positive. An unknown mass of 0 leaves the MACRO form without a value.
bool ConversionPossible(double metaboliteMass, double parentMass) {
    return metaboliteMass > 0 && parentMass > 0;
}

// The metabolite of a step: the second step of the chain scheme starts at the first metabolite and has
// no MACRO fraction.
bool HasMacroFraction(const TMetaboliteScheme& scheme, int step) {
    return step == 1 || scheme.scheme == 3;
}

// The scheme's metabolites may not be parents, nor metabolites of another parent, nor heavier than it.
void CheckChoice(TdmKelvoADO& dm, const QString& parentCode, const QStringList& free, double parentMass,
                 const QString& code) {
    // An empty code passes here, and the Require checks report it later.
    if (code.isEmpty()) return;
    if (!free.contains(code)) throw EKelvoError(u"%1 cannot be a metabolite of %2"_s.arg(code, parentCode));
    // A metabolite of equal mass is accepted; only a heavier one is refused.
    if (dm.GetMolarMass(code) > parentMass) throw EKelvoError(TooHeavy);
}

// An empty PRZM text passes here; a non-empty one must be a number within the fraction range.
void CheckPrzm(const QString& text) {
    if (!text.isEmpty()) ValidateFraction(text, true);
}

// A MACRO fraction must be a number and give a PRZM fraction of at most 1.
void CheckMacro(TdmKelvoADO& dm, const QString& metabolite, double parentMass, const QString& text) {
    if (text.isEmpty()) return;
    // The MACRO text is parsed without a range. The bound applies only to its molar form, and only
    // when both masses are known. With a fraction of 0.6 and a parent of 100, a metabolite of 150
    // gives 0.4 and passes, while one of 50 gives 1.2 and raises.
    const double massFraction = ValidateFraction(text, false);
    const double metaboliteMass = dm.GetMolarMass(metabolite);
    if (ConversionPossible(metaboliteMass, parentMass) &&
        MassToMolarFraction(massFraction, metaboliteMass, parentMass) > MaxFraction)
        throw EKelvoError(u"Fraction for PRZM becomes > 1"_s);
}

void Require(bool given, const QString& message) {
    if (!given) throw EKelvoError(message);
}

// Only a changed value is written, so an unchanged field is not marked as edited. An empty text
// makes the field null.
void SetTextIfDifferent(TField& field, const QString& text) {
    if (field.asString() == text) return;
    if (text.isEmpty())
        field.clear();
    else
        field.setAsString(text);
}

// Unreadable text leaves the field as it was. A null field is always set, even to a value equal to
// what it would read.
void SetNumberFromText(TField& field, const QString& text) {
    const std::optional<double> value = ReadTypedNumber(text);
    if (value && (field.isNull() || field.asFloat() != *value)) field.setAsFloat(*value);
}

} // namespace

// Zero gives empty text, so a fraction of 0 shows as not entered. Other values get three decimals
// and the locale's decimal point, e.g. 0.25 becomes "0.250" or "0,250".
QString FormatFraction(double value) {
    if (value == 0) return {};
    return QString::asprintf("%5.3f", value).replace(u'.', QLocale().decimalPoint());
}

// For example, a molar fraction of 0.5 with a metabolite of 150 and a parent of 300 gives 0.5 ×
// 150 / 300 = 0.25.
double MolarToMassFraction(double molarFraction, double metaboliteMass, double parentMass) {
    return molarFraction * metaboliteMass / parentMass;
}

double MassToMolarFraction(double massFraction, double metaboliteMass, double parentMass) {
    return massFraction * parentMass / metaboliteMass;
}

// Unreadable text raises NotANumber. withRange adds the fraction range check, which the PRZM form
// uses.
double ValidateFraction(const QString& text, bool withRange) {
    const std::optional<double> value = ReadTypedNumber(text);
    if (!value) throw EKelvoError(NotANumber);
    if (withRange) CheckFraction(*value);
    return *value;
}

// Clearing the PRZM text clears the MACRO text. When either mass is unknown, the PRZM text stays
// as typed and the MACRO text is cleared. Otherwise both are rewritten, e.g. "0.5" with 150 and
// 300 gives "0.500" and "0.250".
void PrzmFractionEntered(TFractionTexts& step, double metaboliteMass, double parentMass) {
    if (step.przm.isEmpty()) {
        step.macro.clear();
        return;
    }
    const double molarFraction = ValidateFraction(step.przm, true);
    if (!ConversionPossible(metaboliteMass, parentMass)) {
        step.macro.clear();
        return;
    }
    step.przm = FormatFraction(molarFraction);
    step.macro = FormatFraction(MolarToMassFraction(molarFraction, metaboliteMass, parentMass));
}

// The MACRO text is reformatted before the bound test, so a caller that passes its own texts sees
// that change even when this raises. The bound allows 1 + FractionTolerance. For example, 0.3 with
// a metabolite of 100 and a parent of 200 gives a PRZM text of "0.600".
void MacroFractionEntered(TFractionTexts& step, double metaboliteMass, double parentMass) {
    if (step.macro.isEmpty()) {
        step.przm.clear();
        return;
    }
    const double massFraction = ValidateFraction(step.macro, false);
    if (!ConversionPossible(metaboliteMass, parentMass)) {
        step.przm.clear();
        return;
    }
    step.macro = FormatFraction(massFraction);
    const double molarFraction = MassToMolarFraction(massFraction, metaboliteMass, parentMass);
    if (molarFraction > 1 + FractionTolerance) throw EKelvoError(u"Fraction for PRZM becomes > 1"_s);
    step.przm = FormatFraction(molarFraction);
}

// The chain's second step has only a PRZM fraction, so it is checked and reformatted with no
// conversion.
void ChainFractionEntered(QString& text) {
    if (!text.isEmpty()) text = FormatFraction(ValidateFraction(text, true));
}

namespace {

// A parent's scheme from its values, however they are read: the fractions as the window shows them, the
// MACRO ones from the metabolites' conversion factors.
TMetaboliteScheme SchemeOf(TdmKelvoADO& dm, int scheme, double parentMass, const QString& metabolite1,
                           const QString& metabolite2, const std::function<double(const QString&)>& przmFraction) {
    // In the chain scheme (4) the second step's PRZM fraction comes from dtr231a and it has no
    // MACRO fraction. The other schemes read dtr131a. Fractions stored as 0 come out as empty
    // text.
    TMetaboliteScheme s;
    s.scheme = scheme;
    s.parentMass = parentMass;
    s.metabolite1 = metabolite1;
    s.metabolite2 = metabolite2;
    const bool chain = scheme == 4;
    s.step1.przm = FormatFraction(przmFraction(u"dtr121a"_s));
    s.step1.macro = FormatFraction(dm.GetConversionFactor(metabolite1));
    s.step2.przm = FormatFraction(przmFraction(chain ? u"dtr231a"_s : u"dtr131a"_s));
    if (!chain) s.step2.macro = FormatFraction(dm.GetConversionFactor(metabolite2));
    return s;
}

} // namespace

// A scheme of 0 means "use the stored icombo3".
TMetaboliteScheme ReadMetaboliteScheme(TdmKelvoADO& dm, const QString& parentCode, int scheme) {
    MakeCurrent(dm, parentCode);
    const TTable& substances = dm.tblSubstances;
    const TTable& przm = dm.tblSubstancesPRZM;
    const QStringList free = dm.ListFreeMetabolites(parentCode);
    // A stored code that is no longer among the free metabolites becomes empty, as if none were
    // chosen.
    const auto chosen = [&](const QString& slot) {
        const QString code = substances.fieldByName(slot).asString().trimmed();
        return free.contains(code) ? code : QString();
    };
    return SchemeOf(dm, scheme != 0 ? scheme : przm.fieldByName(u"icombo3"_s).asInteger(), ParentMass(dm),
                    chosen(u"MetSubCode1"_s), chosen(u"MetSubCode2"_s),
                    [&przm](const QString& column) { return przm.fieldByName(column).asFloat(); });
}

// The LEFT JOIN keeps a substance without a PRZM row: its null icombo3 reads as 0 and its
// fractions as empty. Unlike ReadMetaboliteScheme, the metabolite codes are not filtered by the
// free list. rows.value(0) gives an empty row when the substance is missing.
TMetaboliteScheme StoredMetaboliteScheme(TdmKelvoADO& dm, const QString& parentCode) {
    const TSqlRow row =
        dm.dbKelvoADO
            .Select(u"SELECT p.icombo3, s.MolMass, s.MetSubCode1, s.MetSubCode2, p.dtr121a, p.dtr131a, p.dtr231a "
                    u"FROM Substances s LEFT JOIN Substance_PRZM p USING (SubstanceCode) WHERE s.SubstanceCode = ?"_s,
                    {parentCode})
            .rows.value(0);
    if (row.isEmpty()) throw EKelvoError(u"Substance: "_s + parentCode + u" not found"_s);
    const QStringList columns{u"dtr121a"_s, u"dtr131a"_s, u"dtr231a"_s};
    // The PRZM columns sit at 4, 5 and 6 in the order of columns: dtr121a, dtr131a, dtr231a.
    return SchemeOf(dm, row[0].toInt(), row[1].toDouble(), row[2].toString().trimmed(), row[3].toString().trimmed(),
                    [&](const QString& column) { return row[4 + columns.indexOf(column)].toDouble(); });
}

// All checks are queued first and then run in order, and the first one that raises becomes the
// refusal. The format and choice checks precede the checks that a value is present, so a bad
// fraction is reported before a missing metabolite. A code outside 1 to 4 fails the first check,
// and scheme 1 has no other checks.
std::optional<TMetaboliteSchemeRefusal> MetaboliteSchemeRefusal(TdmKelvoADO& dm, const QString& parentCode,
                                                                const TMetaboliteScheme& scheme) {
    const int code = scheme.scheme;
    const bool two = code >= 3;
    const bool chain = code == 4;
    const QString& m1 = scheme.metabolite1;
    const QString& m2 = scheme.metabolite2;
    // Each check with the value it concerns, in the order they are reported.
    std::vector<std::pair<TMetaboliteSchemeRefusal, std::function<void()>>> checks;
    // The refusal's message stays empty until its test raises.
    const auto check = [&checks](const QString& code, const QString& field, const QString& value,
                                 std::function<void()> test) {
        checks.push_back({{code, field, value, {}}, std::move(test)});
    };
    check(parentCode, u"icombo3"_s, QString::number(code), [code] {
        if (code < 1 || code > 4) throw EKelvoError(u"The metabolite scheme is 1, 2, 3 or 4"_s);
    });
    // What the checks read lives until they have run.
    const QStringList free = code >= 2 ? dm.ListFreeMetabolites(parentCode) : QStringList();
    const double parentMass = scheme.parentMass;
    const QString step2 = chain ? u"dtr231a"_s : u"dtr131a"_s;
    if (code >= 2) {
        check(parentCode, u"MetSubCode1"_s, m1, [&] { CheckChoice(dm, parentCode, free, parentMass, m1); });
        if (two)
            check(parentCode, u"MetSubCode2"_s, m2, [&] { CheckChoice(dm, parentCode, free, parentMass, m2); });
        check(parentCode, u"dtr121a"_s, scheme.step1.przm, [&] { CheckPrzm(scheme.step1.przm); });
        // A MACRO fraction is reported against the metabolite's fconvert, not against the parent.
        check(m1, u"fconvert"_s, scheme.step1.macro,
              [&] { CheckMacro(dm, m1, parentMass, scheme.step1.macro); });
        if (two) check(parentCode, step2, scheme.step2.przm, [&] { CheckPrzm(scheme.step2.przm); });
        if (code == 3)
            check(m2, u"fconvert"_s, scheme.step2.macro,
                  [&] { CheckMacro(dm, m2, parentMass, scheme.step2.macro); });
        check(parentCode, u"MetSubCode1"_s, m1, [&] { Require(!m1.isEmpty(), SelectMetabolite); });
        check(parentCode, u"dtr121a"_s, scheme.step1.przm,
              [&] { Require(!scheme.step1.przm.isEmpty(), EnterFractionFirst); });
        if (two) {
            check(parentCode, u"MetSubCode2"_s, m2, [&] { Require(!m2.isEmpty(), SelectMetabolite); });
            check(parentCode, step2, scheme.step2.przm,
                  [&] { Require(!scheme.step2.przm.isEmpty(), EnterFractionFirst); });
            // This comes after both metabolites are known to be present, so it reports only two
            // equal choices.
            check(parentCode, u"MetSubCode2"_s, m2, [&] { Require(m1 != m2, SelectDifferent); });
        }
        // A missing MACRO fraction is reported as NotANumber. The chain scheme has no MACRO check
        // for its second step.
        check(m1, u"fconvert"_s, scheme.step1.macro,
              [&] { Require(!scheme.step1.macro.isEmpty(), NotANumber); });
        if (code == 3)
            check(m2, u"fconvert"_s, scheme.step2.macro,
                  [&] { Require(!scheme.step2.macro.isEmpty(), NotANumber); });
    }
    // The checks after the first failing one are not run.
    for (auto& [refusal, test] : checks) {
        try {
            test();
        } catch (const EKelvoError& e) {
            refusal.message = e.Message();
            return refusal;
        }
    }
    return std::nullopt;
}

// The chain's second metabolite is always checked, even when it is unchanged, and its fractions
// are kept. Any other slot ignores an unchanged choice. A new first metabolite clears both of step
// 1's texts; a new second one clears only step 2's PRZM text.
void ChooseMetabolite(TdmKelvoADO& dm, TMetaboliteScheme& scheme, int position, const QString& code) {
    const bool chained = position == 2 && scheme.scheme == 4;
    QString& previous = position == 1 ? scheme.metabolite1 : scheme.metabolite2;
    if (code == previous && !chained) return;
    // A heavier metabolite empties its slot before the error, so the scheme is left with no choice
    // there.
    if (dm.GetMolarMass(code) > scheme.parentMass) {
        previous.clear();
        throw EKelvoError(TooHeavy);
    }
    previous = code;
    if (chained) return;
    if (position == 1) {
        scheme.step1 = {};
    } else {
        scheme.step2.przm.clear();
    }
}

// A step without a MACRO fraction accepts only PRZM text. A MACRO edit goes through a copy, so a
// refused text leaves the step as it was. A PRZM edit is stored before it is checked, so a refused
// PRZM text stays in the step as typed.
void EnterFraction(TdmKelvoADO& dm, TMetaboliteScheme& scheme, int step, bool macro, const QString& text) {
    TFractionTexts& texts = step == 1 ? scheme.step1 : scheme.step2;
    if (!HasMacroFraction(scheme, step)) {
        if (macro) throw EKelvoError(u"The chain's second step has no MACRO fraction"_s);
        texts.przm = text;
        ChainFractionEntered(texts.przm);
        return;
    }
    // The mass of the step's own metabolite drives the conversion between the two forms.
    const double metaboliteMass = dm.GetMolarMass(step == 1 ? scheme.metabolite1 : scheme.metabolite2);
    if (macro) {
        TFractionTexts entered{texts.przm, text};
        MacroFractionEntered(entered, metaboliteMass, scheme.parentMass);
        texts = entered;
    } else {
        texts.przm = text;
        PrzmFractionEntered(texts, metaboliteMass, scheme.parentMass);
    }
}

void ApplyMetaboliteScheme(TdmKelvoADO& dm, const QString& parentCode, const TMetaboliteScheme& scheme) {
    // Every check first: a refusal leaves the rows and the conversion factors as they were.
    MakeCurrent(dm, parentCode);
    TTable& substances = dm.tblSubstances;
    TTable& przm = dm.tblSubstancesPRZM;
    if (substances.fieldByName(u"Locked"_s).asBoolean())
        throw EKelvoError(u"Record is locked because it is a FOCUS predefined record"_s);
    if (!substances.fieldByName(u"IsParent"_s).asBoolean())
        throw EKelvoError(u"%1 is not a parent substance"_s.arg(parentCode));
    if (dm.IsSubstanceUsedInProject(parentCode))
        throw EKelvoError(u"%1 is used in a project: its metabolites can only be viewed"_s.arg(parentCode));
    TMetaboliteScheme checked = scheme;
    // The checks use the stored molar mass of the parent rather than the one the scheme was read
    // with.
    checked.parentMass = ParentMass(dm);
    if (const auto refusal = MetaboliteSchemeRefusal(dm, parentCode, checked)) throw EKelvoError(refusal->message);
    const int code = scheme.scheme;
    const bool two = code >= 3;
    const bool chain = code == 4;
    const QString& m1 = scheme.metabolite1;
    const QString& m2 = scheme.metabolite2;

    // Both record sets are left in edit with their changes pending; nothing is posted here.
    substances.ensureEditing();
    przm.ensureEditing();
    TField& icombo3 = przm.fieldByName(u"icombo3"_s);
    if (icombo3.isNull() || icombo3.asInteger() != code) icombo3.setAsInteger(code);
    TField& metSubCode1 = substances.fieldByName(u"MetSubCode1"_s);
    TField& metSubCode2 = substances.fieldByName(u"MetSubCode2"_s);
    // Scheme 1 clears both metabolite codes and leaves the fractions and conversion factors
    // untouched.
    if (code == 1) {
        SetTextIfDifferent(metSubCode1, {});
        SetTextIfDifferent(metSubCode2, {});
        return;
    }
    SetNumberFromText(przm.fieldByName(u"dtr121a"_s), scheme.step1.przm);
    SetTextIfDifferent(metSubCode1, m1);
    SetTextIfDifferent(metSubCode2, two ? m2 : QString());
    // Scheme 3 zeroes dtr231a and keeps step 2 in dtr131a, and the chain does the reverse. Scheme
    // 2 leaves both columns as they were and clears MetSubCode2.
    if (code == 3) {
        SetNumberFromText(przm.fieldByName(u"dtr231a"_s), u"0"_s);
        SetNumberFromText(przm.fieldByName(u"dtr131a"_s), scheme.step2.przm);
    } else if (chain) {
        SetNumberFromText(przm.fieldByName(u"dtr231a"_s), scheme.step2.przm);
        SetNumberFromText(przm.fieldByName(u"dtr131a"_s), u"0"_s);
    }
    // For schemes 2 to 4 the checks have already required step 1's MACRO text to be present and
    // readable, so the dereference has a value. The same holds for scheme 3's second MACRO text.
    // The chain's second metabolite gets a factor of 0.
    dm.DeferConversionFactor(m1, *ReadTypedNumber(scheme.step1.macro));
    if (code == 3) dm.DeferConversionFactor(m2, *ReadTypedNumber(scheme.step2.macro));
    if (chain) dm.DeferConversionFactor(m2, 0);
}

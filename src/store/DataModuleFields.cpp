#include "store/DataModuleKelvoADO.h"

#include "store/FractionRule.h"
#include "store/TextRules.h"

using namespace Qt::Literals::StringLiterals;

// The persistent fields of the record sets over Runs, Applications, SubstancexCropxLocation and the
// three substance tables: types, sizes, ranges and display formats. Every number a model file receives
// has a range that keeps it inside its field there, so a value is refused where it is typed, set or
// read, never first when the model files are written.

namespace {

// Limits that several fields share.
constexpr double MaxKom = 10000000;         // L/kg
constexpr double MaxKoc = 17240000;         // L/kg, the Kom bound times 1.724
constexpr double MaxHalfLife = 1000;        // d
// Steps 1-2 take any half-life a study gives, from under a minute to "stable" (a million days: k < 1e-6/d).
constexpr double MinSteps12HalfLife = 0.001; // d
constexpr double MaxSteps12HalfLife = 1000000; // d
constexpr double MaxVapourPressure = 250000; // Pa
// The largest positive numbers the fixed fields of the PRZM chemical data file hold: "%7.2f" and
// "%7.3f" in 7 characters.
constexpr double MaxFixed72 = 9999.99;
constexpr double MaxFixed73 = 999.999;
// The diffusion coefficient in air goes to the chemical data file in cm2/d, as "%8.3f" in 8 characters.
constexpr double MaxAirDiffusion = 0.9999999; // m2/d: 9999.999 cm2/d
// A one-character integer field of the chemical data file; dknum has three characters.
constexpr int MaxOneDigit = 9;
constexpr int MaxThreeDigits = 999;
// Applications per run, and the interval between them within one year (0 where one application needs none).
constexpr int MaxApplications = 8;
constexpr int MaxIntervalDays = 365;

} // namespace

void TdmKelvoADO::DefineRunFields() {
    TTable& t = tblRuns;
    t.addField(u"RunID"_s, TFieldType::String, 15).setDisplayWidth(12);
    t.addField(u"ProjectID"_s, TFieldType::Integer);
    t.addField(u"LocationCode"_s, TFieldType::String, 3);
    t.addField(u"CropCode"_s, TFieldType::String, 35);
    t.addField(u"WaterbodyCode"_s, TFieldType::String, 50);
    t.addField(u"Name"_s, TFieldType::String, 50);
    t.addField(u"CreationDate"_s, TFieldType::DateTime);
    t.addField(u"ModificationDate"_s, TFieldType::DateTime);
    t.addField(u"AppMethod"_s, TFieldType::String, 20);
    t.addField(u"NumberOfApps"_s, TFieldType::Integer).setRequired(true);
    t.addField(u"FirstDayYrApp"_s, TFieldType::Integer).setRequired(true).setRange(1, 366);
    t.addField(u"LastDayYrApp"_s, TFieldType::Integer).setRequired(true).setRange(1, 366);
    t.addField(u"MinIntervalApps"_s, TFieldType::Integer).setRequired(true).setRange(0, MaxIntervalDays);
    t.addField(u"Selected"_s, TFieldType::String, 3);
    t.addField(u"CropNr"_s, TFieldType::String, 3);
    t.addField(u"VolgNr"_s, TFieldType::String, 15);
    t.addField(u"Locked"_s, TFieldType::Boolean);
    t.addField(u"ApplicationSchemeID"_s, TFieldType::SmallInt);
    t.addField(u"FirstDayYrAppJulian"_s, TFieldType::String, 12);
    t.addField(u"LastDayYrAppJulian"_s, TFieldType::String, 12);
    t.addField(u"BufferDistance"_s, TFieldType::Float).setDisplayFormat(u"0.0#"_s);
    t.addField(u"DriftReduction"_s, TFieldType::SmallInt);
    t.addCalculatedField(u"Step4"_s, TFieldType::String, 20);
}

void TdmKelvoADO::DefineApplicationFields() {
    TTable& t = tblApplications;
    t.addField(u"ApplicationNr"_s, TFieldType::SmallInt);
    t.addField(u"RunID"_s, TFieldType::String, 15);
    t.addField(u"Rate"_s, TFieldType::Float).setRange(0, 999).setDisplayFormat(u"0.0000"_s).setEditFormat(u"0.0000"_s);
    t.addField(u"CAM"_s, TFieldType::String, 30).setDisplayWidth(30);
    t.addField(u"Depi"_s, TFieldType::Float).setRange(0, 30).setDisplayFormat(u"0.0"_s);
    t.addField(u"Perc"_s, TFieldType::Float).setRange(0, 100).setDisplayFormat(u"0.0"_s);
}

void TdmKelvoADO::DefineDefaultFields() {
    TTable& t = tblDefaults;
    t.addField(u"SubstanceCode"_s, TFieldType::String, 20);
    t.addField(u"CropCode"_s, TFieldType::String, 35);
    t.addField(u"LocationCode"_s, TFieldType::String, 3);
    t.addField(u"CropNr"_s, TFieldType::String, 3);
    t.addField(u"DefAppMethod"_s, TFieldType::String, 20);
    // As the runs the patterns give their values to.
    t.addField(u"DefNumberOfApps"_s, TFieldType::Integer).setRange(1, MaxApplications);
    t.addField(u"DefMinIntervalApps"_s, TFieldType::Integer).setRange(0, MaxIntervalDays);
    t.addField(u"DefFirstDayYrApp"_s, TFieldType::Integer).setRange(1, 366);
    t.addField(u"DefLastDayYrApp"_s, TFieldType::Integer).setRange(1, 366);
    t.addField(u"DefRate"_s, TFieldType::Float).setRange(0, 999);
    t.addField(u"Locked"_s, TFieldType::Boolean);
    t.addCalculatedField(u"First"_s, TFieldType::String, 12);
    t.addCalculatedField(u"Last"_s, TFieldType::String, 12);
}

void TdmKelvoADO::DefineSubstanceFields() {
    TTable& t = tblSubstances;
    auto real = [&t](const QString& name, double lo, double hi, const QString& format) -> TField& {
        return t.addField(name, TFieldType::Float).setRange(lo, hi).setDisplayFormat(format);
    };
    t.addField(u"SubstanceCode"_s, TFieldType::String, 20).onValidate = [](TField& f) {
        CheckSubstanceCodeCharacters(f.asString());
    };
    t.addField(u"IsParent"_s, TFieldType::Boolean);
    t.addField(u"Name"_s, TFieldType::String, 20).onValidate = [](TField& f) {
        CheckSingleLineText(f.asString(), u"Substance Name"_s);
    };
    real(u"MolMass"_s, 10, 9999.99, u"0.0#"_s);
    real(u"MolEntVap"_s, -1000000, 1000000, {});
    real(u"SlbWatRef"_s, 1e-06, 2000000, {});
    real(u"TemRefSlb"_s, 0, 40, u"0.0"_s);
    real(u"MolEntSlb"_s, -1000000, 1000000, {});
    real(u"CofDifAirRef"_s, 0, MaxAirDiffusion, u"0.00"_s);
    t.addField(u"DetailedSorption"_s, TFieldType::Boolean);
    real(u"Kom"_s, 0, MaxKom, u"0.000"_s);
    // The general exponent and reference concentration are copied into the detailed ones: their ranges.
    real(u"ExpFre"_s, 0.1, 2, u"0.00"_s);
    real(u"ConLiqRef"_s, 0.01, 100, {});
    real(u"KomSus"_s, 0, MaxKom, u"0.000"_s);
    real(u"KocSus"_s, 0, MaxKoc, u"0.000"_s);
    real(u"ExpFreSus"_s, 0.1, 2, u"0.00"_s);
    real(u"ConLiqRefSus"_s, 0.01, 100, {});
    real(u"KomSed"_s, 0, MaxKom, u"0.000"_s);
    real(u"KocSed"_s, 0, MaxKoc, u"0.000"_s);
    real(u"ExpFreSed"_s, 0.1, 2, u"0.00"_s);
    real(u"ConLiqRefSed"_s, 0.01, 100, {});
    real(u"KomSol"_s, 0, MaxKom, u"0.000"_s);
    real(u"KocSol"_s, 0, MaxKoc, u"0.000"_s);
    real(u"ConLiqRefSol"_s, 0.01, 100, {});
    real(u"KsorMph"_s, 0, MaxKom, {});
    real(u"MolEntTra"_s, 0, 1000000, {});
    real(u"DT50WatRef"_s, 0.1, MaxHalfLife, u"0.00"_s);
    real(u"TemRefTraWat"_s, 0, 40, u"0.0"_s);
    real(u"DT50SedRef"_s, 0.1, MaxHalfLife, u"0.00"_s);
    real(u"TemRefTraSed"_s, 0, 40, u"0.0"_s);
    t.addField(u"MetSubCode1"_s, TFieldType::String, 20);
    t.addField(u"MetSubCode2"_s, TFieldType::String, 20);
    t.addField(u"Comment"_s, TFieldType::String, 250).onValidate = [](TField& f) {
        CheckSingleLineText(f.asString(), u"Comment"_s);
    };
    t.addField(u"Locked"_s, TFieldType::Boolean);
    // 1 created here, 2 taken from the MACRO database, 3 from the PRZM chemical data file.
    t.addField(u"subSource"_s, TFieldType::Integer).setRange(1, 3).setDisplayLabel(u"SubSource"_s);
}

void TdmKelvoADO::DefineSubstanceMacroFields() {
    TTable& t = tblSubstancesMacro;
    auto real = [&t](const QString& name, double lo, double hi, const QString& format) -> TField& {
        return t.addField(name, TFieldType::Float).setRange(lo, hi).setDisplayFormat(format);
    };
    t.addField(u"SubstanceCode"_s, TFieldType::String, 20);
    t.addField(u"inform"_s, TFieldType::String, 20);
    real(u"Koc"_s, 0, MaxKoc, u"0.000"_s);
    real(u"halflife"_s, 0, MaxHalfLife, u"0.00"_s);
    real(u"tref"_s, 0, 40, u"0.0"_s);
    real(u"vap"_s, 0, MaxVapourPressure, u"g4"_s);
    real(u"VpTemp"_s, 0, 40, u"0.0"_s);
    // The pF of the soil half-life: the editor offers 1 and 2, the MACRO database may hold any of the scale.
    t.addField(u"pf"_s, TFieldType::SmallInt).setRange(0, 7);
    // 0 means no effect of the water content; as PRZM's mseff.
    real(u"expb"_s, 0, MaxFixed73, u"0.00"_s);
    // 0 means no temperature correction; 1/K of 1 is a factor of e^10 for 10 degrees, beyond any measurement.
    real(u"tresp"_s, 0, 1, u"0.000"_s);
    // The soil's Freundlich exponent: PRZM's chemical data files hold 0 where they give none, so only the
    // file's own field ("%7.2f") bounds it.
    real(u"freund"_s, 0, MaxFixed72, u"0.00"_s);
    real(u"diffusion"_s, 0, 0.0002, u"g4"_s);
    // A fraction of the concentration taken up with the water.
    real(u"fstar"_s, 0, 1, u"0.00"_s);
    real(u"fext"_s, 0, 0.5, u"0.00"_s).setEditFormat(u"g3"_s);
    real(u"candeg"_s, 0, MaxHalfLife, u"0.00"_s);
    // The mass fraction: the molar one (at most 1) times a metabolite's molar mass over its heavier parent's.
    real(u"fconvert"_s, 0, MaxFraction, {});
}

void TdmKelvoADO::DefineSubstancePRZMFields() {
    TTable& t = tblSubstancesPRZM;
    const auto whole = [&t](const char* name, int lo, int hi) {
        t.addField(QString::fromLatin1(name), TFieldType::SmallInt).setRange(lo, hi);
    };
    const auto real = [&t](const char* name, double lo, double hi, const QString& format = {}) {
        t.addField(QString::fromLatin1(name), TFieldType::Float).setRange(lo, hi).setDisplayFormat(format);
    };
    const QString twoDecimals = u"0.00"_s;
    t.addField(u"SubstanceCode"_s, TFieldType::String, 20);
    t.addField(u"pstnam"_s, TFieldType::String, 20);
    whole("icheck1", 0, 1); // bi-phase degradation off or on
    whole("icheck2", 0, MaxOneDigit);
    whole("icheck3", 0, MaxOneDigit);
    whole("icombo3", 0, 4); // no parent, or one of the four metabolite schemes
    whole("icheck5", 0, MaxOneDigit);
    whole("iqfac", 0, 1); // temperature correction off or on
    whole("kdtyp", 0, MaxOneDigit); // 1: kdsp is a Koc, any other: a Kom
    whole("apptyp", 0, MaxOneDigit);
    whole("apprel", 0, MaxOneDigit);
    whole("dknum", 0, MaxThreeDigits); // day the second phase begins
    whole("napp", 0, MaxApplications);
    real("kdsp", 0, MaxKoc);
    real("drate1a", 0, MaxHalfLife); // the soil half-life
    real("drate1c", 0, MaxFixed72);
    real("drate2a", 0, MaxFixed72, twoDecimals); // the half-life of the second phase
    real("fextrc", 0, 5, twoDecimals);
    real("pldkrt", 0, MaxFixed72);
    real("q10fac", 0, MaxFixed72, twoDecimals); // 1 means no temperature correction
    real("qbase", 0, 40);                       // the temperature of the half-life
    for (const char* name : {"prtrn12", "prtrn13", "prtrn23"})
        real(name, 0, MaxFixed72);
    // The molar formation fractions of the metabolite scheme, and the other transformation values.
    // (the fractions refused with the metabolite scheme's own message).
    const QByteArrayList fractions = {"dtr121a", "dtr131a", "dtr231a"};
    for (const char* name : {"dtr121a", "dtr121b", "dtr121c", "dtr122a", "dtr131a", "dtr131b", "dtr131c",
                             "dtr132a", "dtr231a", "dtr231b", "dtr231c", "dtr232a"}) {
        if (!fractions.contains(name)) {
            real(name, 0, MaxFixed72);
            continue;
        }
        t.addField(QString::fromLatin1(name), TFieldType::Float).setDisplayFormat(twoDecimals).onValidate =
            [](TField& f) {
                if (!f.isNull()) CheckFraction(f.asFloat());
            };
    }
    real("mseff", 0, MaxFixed73, twoDecimals);
    real("mslab", 0, 100, twoDecimals); // a moisture content in %
    real("solub", 0, 2000000);          // as SlbWatRef, or 0 before it is known
    real("mwght", 0, 9999.99);          // as MolMass, or 0 before it is known
    real("uptkf", 0, 1);                // as fstar
    real("vp", 0, MaxVapourPressure * 1000); // mPa
    // Whether mslab is absolute (1) or relative to field capacity (2), as the editor sets it; the chemical
    // data file holds one character, and the metabolites' 0 before they have one.
    whole("iset1", 0, MaxOneDigit);
    whole("iset2", 0, MaxOneDigit);
    whole("iset3", 0, MaxOneDigit);
}

void TdmKelvoADO::DefineSubstanceSteps12Fields() {
    TTable& t = tblSubstancesSteps12;
    auto real = [&t](const QString& name, double lo, double hi, const QString& format) {
        t.addField(name, TFieldType::Float).setRange(lo, hi).setDisplayFormat(format);
    };
    t.addField(u"SubstanceCode"_s, TFieldType::String, 20);
    // As the Koc of the other tables, so that Kom x 1.724 always fits.
    real(u"Koc"_s, 0, MaxKoc, u"0.000"_s);
    for (const QString& name : {u"DT50System"_s, u"DT50Soil"_s, u"DT50Water"_s, u"DT50Sediment"_s})
        real(name, MinSteps12HalfLife, MaxSteps12HalfLife, u"0.00"_s);
    // A metabolite's highest occurrence, in % of the parent applied.
    real(u"MaxWaterSediment"_s, 0, 100, u"0.0"_s);
    real(u"MaxSoil"_s, 0, 100, u"0.0"_s);
}

/*
 * Checks what Steps 1 and 2 are given and turns optional inputs into plain checked values. The
 * first failing field throws EKelvoError naming the field, the substance code when there is one,
 * and the value. Helpers in the anonymous namespace each check one value (Given, Positive,
 * HalfLife, Koc, Percentage) and build the messages (Field, Number, Refuse). The public functions
 * call these helpers field by field, so the order of their calls decides which error is reported.
 */
#include "steps12/InputChecks.h"

#include "foundation/Errors.h"
#include "steps12/Assumptions.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives up to ten significant digits, so 0.1 shows as "0.1" and 1e-12 as "1e-12".
QString Number(double value) {
    return QString::number(value, 'g', 10);
}

// "the Koc (L/kg) of DUMMY" or "the rate (g/ha)".
QString Field(const QString& field, const QString& code) {
    // Begins with a capital letter because every message starts with this phrase.
    return code.isEmpty() ? u"The %1"_s.arg(field) : u"The %1 of %2"_s.arg(field, code);
}

// Marked [[noreturn]] so callers can refuse inside an if without a return after it. An example
// message: "The interval (days) is 2.5: it must be a whole number of days".
[[noreturn]] void Refuse(const QString& field, const QString& code, double value, const QString& reason) {
    throw EKelvoError(u"%1 is %2: %3"_s.arg(Field(field, code), Number(value), reason));
}

double Given(const std::optional<double>& value, const QString& field, const QString& code) {
    if (!value) throw EKelvoError(u"%1 is missing: give a value"_s.arg(Field(field, code)));
    // NaN is refused here because later range checks such as "given < 0 || given > 100" are all
    // false for NaN and would let it pass.
    if (std::isnan(*value)) throw EKelvoError(u"%1 is not a number"_s.arg(Field(field, code)));
    return *value;
}

double Positive(const std::optional<double>& value, const QString& field, const QString& code) {
    const double given = Given(value, field, code);
    // The negated test refuses zero and negatives; +infinity is refused separately.
    if (!(given > 0) || std::isinf(given)) Refuse(field, code, given, u"it must be a positive number"_s);
    return given;
}

// A half-life of +infinity is a substance that does not decline.
double HalfLife(const std::optional<double>& value, const QString& field, const QString& code) {
    const double given = Given(value, field, code);
    // Unlike Positive, +infinity passes here.
    if (!(given > 0)) Refuse(field, code, given, u"it must be a positive number of days"_s);
    return given;
}

double Koc(const TSteps12Substance& substance) {
    const double koc = Given(substance.Koc, u"Koc (L/kg)"_s, substance.Code);
    // Zero is allowed; negatives and both infinities are refused.
    if (koc < 0 || std::isinf(koc))
        Refuse(u"Koc (L/kg)"_s, substance.Code, koc, u"it must be a finite number from 0"_s);
    return koc;
}

double Percentage(const std::optional<double>& value, const QString& field, const QString& code) {
    const double given = Given(value, field, code);
    // The bounds are inclusive: 0 and 100 pass.
    if (given < 0 || given > 100) Refuse(field, code, given, u"it must lie between 0 and 100 %"_s);
    return given;
}

} // namespace

TCheckedPattern CheckPattern(const TSteps12Tables& tables, const TSteps12Pattern& pattern) {
    TCheckedPattern checked;
    checked.Rate = Positive(pattern.Rate, u"rate (g/ha)"_s, {});
    // The count is an int; Refuse prints it through its double parameter.
    if (pattern.Applications <= 0)
        Refuse(u"number of applications"_s, {}, pattern.Applications, u"it must be a positive number"_s);
    checked.Applications = pattern.Applications;
    // For one application an interval must be absent, and Interval stays 0.
    if (checked.Applications == 1) {
        if (pattern.Interval)
            throw EKelvoError(
                u"The interval (days) is %1 for one application: give none"_s.arg(Number(*pattern.Interval)));
    } else {
        if (!pattern.Interval)
            throw EKelvoError(
                u"The interval (days) is missing for %1 applications: give the days between them"_s.arg(
                    checked.Applications));
        const double interval = Positive(pattern.Interval, u"interval (days)"_s, {});
        // Fractional intervals are refused, so 7.5 fails while 7 passes.
        if (interval != std::floor(interval))
            Refuse(u"interval (days)"_s, {}, interval, u"it must be a whole number of days"_s);
        // The first to the last application spans (n - 1) intervals. Four applications at 120 d
        // span 360 d and pass; at 122 d they span 366 d and are refused.
        if ((checked.Applications - 1) * interval > MaxSeasonSpan)
            Refuse(u"interval (days)"_s, {}, interval,
                   u"%1 applications at this interval span more than %2 days"_s.arg(checked.Applications)
                       .arg(MaxSeasonSpan));
        checked.Interval = static_cast<int>(interval);
    }
    // Crop points into tables.Crops, so the checked pattern must not outlive the tables, and Crops
    // must not be changed while the pattern is in use.
    checked.Crop = tables.FindCrop(pattern.Crop);
    if (!checked.Crop) {
        QStringList names; // crop names hold commas
        for (const TSteps12Crop& crop : tables.Crops)
            names << crop.Name;
        throw EKelvoError(u"The crop \"%1\" is not known: give a crop of the Steps 1-2 crop list (%2)"_s.arg(
            pattern.Crop, names.join(u"; "_s)));
    }
    // An unknown cover throws from ReadCropCover with its own message.
    checked.Cover = ReadCropCover(pattern.CropCover);
    // Asking for no region/season means every one of the table, in table order.
    if (pattern.RegionSeasons.isEmpty()) {
        checked.RegionSeasons = tables.RegionSeasons;
    } else {
        for (const QString& key : pattern.RegionSeasons) {
            const TRegionSeason* regionSeason = tables.FindRegionSeason(key);
            if (!regionSeason) {
                QStringList keys;
                for (const TRegionSeason& known : tables.RegionSeasons)
                    keys << known.Key();
                throw EKelvoError(
                    u"The region/season \"%1\" is not known: give one of %2"_s.arg(key, keys.join(u", "_s)));
            }
            // Entries are matched by Code, so a key listed twice, even in a different letter case,
            // is kept once, at its first position.
            bool twice = false;
            for (const TRegionSeason& taken : checked.RegionSeasons)
                twice = twice || taken.Code == regionSeason->Code;
            if (!twice) checked.RegionSeasons << *regionSeason;
        }
    }
    return checked;
}

// Only Koc, the system DT50 and the solubility are checked, in that order; the other fields are
// not read.
TStep1Substance CheckStep1Substance(const TSteps12Substance& substance) {
    TStep1Substance checked;
    checked.Code = substance.Code;
    checked.Koc = Koc(substance);
    checked.DT50System =
        HalfLife(substance.DT50System, u"DT50 of the water/sediment system (d)"_s, substance.Code);
    checked.Solubility = Positive(substance.Solubility, u"water solubility (mg/L)"_s, substance.Code);
    return checked;
}

// Step 2 needs separate soil, water and sediment half-lives; each may be +infinity.
TStep2Substance CheckStep2Substance(const TSteps12Substance& substance) {
    TStep2Substance checked;
    checked.Code = substance.Code;
    checked.Koc = Koc(substance);
    checked.DT50Soil = HalfLife(substance.DT50Soil, u"DT50 in soil (d)"_s, substance.Code);
    checked.DT50Water = HalfLife(substance.DT50Water, u"DT50 in water (d)"_s, substance.Code);
    checked.DT50Sediment = HalfLife(substance.DT50Sediment, u"DT50 in sediment (d)"_s, substance.Code);
    checked.Solubility = Positive(substance.Solubility, u"water solubility (mg/L)"_s, substance.Code);
    return checked;
}

double CheckMolarMass(const TSteps12Substance& substance) {
    return Positive(substance.MolarMass, u"molar mass (g/mol)"_s, substance.Code);
}

// The checked values are discarded: this only throws on a missing or out-of-range occurrence.
void CheckOccurrences(const TSteps12Metabolite& metabolite) {
    const QString& code = metabolite.Substance.Code;
    Percentage(metabolite.MaxWaterSediment, u"maximum occurrence in water/sediment (%)"_s, code);
    Percentage(metabolite.MaxSoil, u"maximum occurrence in soil (%)"_s, code);
}

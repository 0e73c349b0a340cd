/*
 * Stores, lists and removes named Steps 1-2 assessments in the Steps12Assessments table, and turns
 * them back into patterns. Saving first runs ComputeSteps12, which reads the substances through
 * ReadSteps12Substances, loads the tables and checks the pattern, so only inputs that compute are
 * inserted. The Columns list fixes one order for both the INSERT placeholders and Stored's row
 * indices. Reading back needs the tables again, because PatternOf turns the stored crop row number
 * into its crop name through Steps12CropName.
 */
#include "domain/Steps12Assessments.h"

#include "domain/Steps12Substances.h"
#include "foundation/Errors.h"
#include "steps12/ReferenceTablesReader.h"
#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Changing this order means changing both the row indices in Stored and the value list in
// SaveSteps12Assessment.
const QString Columns =
    u"Name, SubstanceCode, CropAppType, Rate, NumberOfApps, Interval, CropCover, RegionSeasons"_s;

QVector<TSteps12Assessment> Stored(TConnection& db, const std::optional<QString>& name) {
    // With a name, one parameter filters by it; without one, every row is read. Both queries are
    // ordered by name.
    const QString sql = u"SELECT %1 FROM Steps12Assessments"_s.arg(Columns) +
                        (name ? u" WHERE Name = ?"_s : QString()) + u" ORDER BY Name"_s;
    QVector<TSteps12Assessment> stored;
    for (const TSqlRow& row : db.Select(sql, name ? QVariantList{*name} : QVariantList{}).rows) {
        TSteps12Assessment assessment;
        assessment.Name = row[0].toString();
        assessment.Substance = row[1].toString();
        assessment.CropAppType = row[2].toInt();
        assessment.Rate = row[3].toDouble();
        assessment.Applications = row[4].toInt();
        // A null interval leaves the optional empty, which is what saving stores for a single
        // application.
        if (!row[5].isNull()) assessment.Interval = row[5].toDouble();
        assessment.Cover = static_cast<TCropCover>(row[6].toInt());
        // The keys are stored joined by commas, and an empty text gives an empty list.
        assessment.RegionSeasons = row[7].toString().split(u',', Qt::SkipEmptyParts);
        stored << assessment;
    }
    return stored;
}

EKelvoError NoSuchAssessment(const QString& name) {
    return EKelvoError(u"No Steps 1-2 assessment is named \"%1\""_s.arg(name));
}

} // namespace

TSteps12Computed ComputeSteps12(TdmKelvoADO& dm, const QString& code, const TSteps12Pattern& pattern) {
    const TSteps12Substances substances = ReadSteps12Substances(dm, code);
    TSteps12Computed computed;
    computed.Substance = substances.Parent.Code;
    computed.Tables = LoadSteps12Tables(dm.dbKelvoADO);
    computed.Result = CalculateSteps12(computed.Tables, substances.Parent, substances.Metabolites, pattern);
    computed.Checked = CheckPattern(computed.Tables, pattern);
    return computed;
}

void SaveSteps12Assessment(TdmKelvoADO& dm, const QString& name, const QString& code,
                           const TSteps12Pattern& pattern) {
    const QString trimmed = name.trimmed();
    // The trimmed name is the one checked and stored, so leading or trailing blanks never reach
    // the table.
    if (trimmed.isEmpty()) throw EKelvoError(u"The assessment name is empty: give a name"_s);
    if (trimmed.size() > MaxSteps12AssessmentName)
        throw EKelvoError(u"The assessment name \"%1\" is longer than %2 characters"_s.arg(trimmed).arg(
            MaxSteps12AssessmentName));
    TConnection& db = dm.dbKelvoADO;
    // The name is checked before the computation, so a name already in use is refused without
    // reading the substances.
    if (!db.Select(u"SELECT 1 FROM Steps12Assessments WHERE Name = ?"_s, {trimmed}).rows.isEmpty())
        throw EKelvoError(u"The assessment name \"%1\" is in use: give another name"_s.arg(trimmed));
    // Stored only what computes: every value of the substances and the use is checked first.
    const TSteps12Computed computed = ComputeSteps12(dm, code, pattern);
    const TCheckedPattern& checked = computed.Checked;
    QStringList keys;
    for (const TRegionSeason& regionSeason : checked.RegionSeasons)
        keys << regionSeason.Key();
    // The interval is stored only when there is more than one application, and as null otherwise.
    // The region-season keys are joined by commas for Stored to split.
    db.Execute(u"INSERT INTO Steps12Assessments (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(Columns),
               {trimmed, computed.Substance, checked.Crop->AppType, checked.Rate, checked.Applications,
                checked.Applications > 1 ? QVariant(checked.Interval) : QVariant(),
                static_cast<int>(checked.Cover), keys.join(u',')});
}

QVector<TSteps12Assessment> Steps12Assessments(TConnection& db) {
    return Stored(db, std::nullopt);
}

TSteps12Assessment Steps12Assessment(TConnection& db, const QString& name) {
    const QVector<TSteps12Assessment> stored = Stored(db, name);
    if (stored.isEmpty()) throw NoSuchAssessment(name);
    // The query selects by name, so its first row is the answer.
    return stored.first();
}

void DeleteSteps12Assessment(TConnection& db, const QString& name) {
    // Execute's answer is taken as the number of rows deleted; zero means no assessment has the
    // name.
    if (db.Execute(u"DELETE FROM Steps12Assessments WHERE Name = ?"_s, {name}) == 0)
        throw NoSuchAssessment(name);
}

TSteps12Pattern PatternOf(const TSteps12Assessment& assessment, const TSteps12Tables& tables) {
    TSteps12Pattern pattern;
    pattern.Rate = assessment.Rate;
    pattern.Applications = assessment.Applications;
    pattern.Interval = assessment.Interval;
    pattern.Crop = Steps12CropName(tables, assessment.CropAppType);
    pattern.CropCover = CropCoverName(assessment.Cover);
    pattern.RegionSeasons = assessment.RegionSeasons;
    return pattern;
}

QString Steps12CropName(const TSteps12Tables& tables, int appType) {
    // A linear search of the crop table: the first crop with the app type wins.
    for (const TSteps12Crop& crop : tables.Crops)
        if (crop.AppType == appType) return crop.Name;
    throw EKelvoError(u"The Steps 1-2 crop %1 (app_type) is not in the crop list"_s.arg(appType));
}

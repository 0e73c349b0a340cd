/*
 * Reads the Steps 1-2 reference tables from CSV files in a folder or from database tables into one
 * TSteps12Tables, checking every value. A TTableSource hides where a table comes from and yields a
 * TTableFile whose rows match the expected header. TTableFile reads cells as numbers or throws
 * EKelvoError naming the table, line or row, and the reason. ReadTables must run its readers in
 * order: drift and interception fill the crops already read, and the runoff/drainage check
 * compares against the constants.
 */
#include "steps12/ReferenceTablesReader.h"

#include "foundation/Errors.h"
#include "foundation/Numbers.h"
#include "store/Connection.h"
#include "store/CsvReader.h"
#include "store/ScenarioDatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One table of the folder or the database: its rows after the header, each with the line (or row) it
// stands on.
class TTableFile {
public:
    TTableFile(const QString& name, const QString& unit, const QStringList& header, QVector<TCsvRow> rows)
        : m_name(name), m_unit(unit) {
        // Every row must have one cell per header column, so the readers below can index cells by
        // column without range checks.
        for (const TCsvRow& row : rows)
            if (row.cells.size() != header.size())
                throw EKelvoError(u"%1, %2 %3: %4 values where the header has %5"_s.arg(name, unit)
                                      .arg(row.line)
                                      .arg(row.cells.size())
                                      .arg(header.size()));
        m_rows = std::move(rows);
    }

    const QVector<TCsvRow>& Rows() const { return m_rows; }

    [[noreturn]] void Refuse(const TCsvRow& row, const QString& reason) const {
        throw EKelvoError(u"%1, %2 %3: %4"_s.arg(m_name, m_unit).arg(row.line).arg(reason));
    }

    double Number(const TCsvRow& row, int column) const {
        const std::optional<double> value = ReadFileNumber(row.cells[column]);
        // A cell for which ReadFileNumber gives no value is refused with the cell's text quoted.
        if (!value) Refuse(row, u"\"%1\" is not a number"_s.arg(row.cells[column]));
        return *value;
    }

    double NonNegative(const TCsvRow& row, int column) const {
        const double value = Number(row, column);
        if (value < 0) Refuse(row, u"\"%1\" is below 0"_s.arg(row.cells[column]));
        return value;
    }

    int WholeNumber(const TCsvRow& row, int column) const {
        const double value = Number(row, column);
        // Fractions, negatives and values above 100000 are refused before the cast, so the int
        // conversion cannot overflow: "3" gives 3, "2.5" is refused.
        if (value != std::floor(value) || value < 0 || value > 100000)
            Refuse(row, u"\"%1\" is not a whole number from 0"_s.arg(row.cells[column]));
        return static_cast<int>(value);
    }

    // Names only the table, for failures of the table as a whole, such as a missing constant.
    [[noreturn]] void RefuseFile(const QString& reason) const {
        throw EKelvoError(u"%1: %2"_s.arg(m_name, reason));
    }

private:
    QString m_name;
    QString m_unit;
    QVector<TCsvRow> m_rows;
};

// Where the tables come from: a table by its file name and the header it must have.
using TTableSource = std::function<TTableFile(const QString& fileName, const QStringList& header)>;

TTableSource FolderSource(const QString& folder) {
    // The folder is captured by value, and each call opens and reads its file afresh as UTF-8.
    return [folder](const QString& name, const QStringList& header) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw EKelvoError(u"Cannot read %1: %2"_s.arg(file.fileName(), file.errorString()));
        QVector<TCsvRow> rows = SplitCsvRows(QString::fromUtf8(file.readAll()), name);
        // The first row must equal the header cell for cell, in case and order; an empty file
        // fails this test too.
        if (rows.isEmpty() || rows.first().cells != header)
            throw EKelvoError(u"%1: the header must be %2"_s.arg(name, header.join(u',')));
        // The header row is dropped; the remaining rows keep the line numbers SplitCsvRows gave
        // them.
        rows.removeFirst();
        return TTableFile(name, u"line"_s, header, rows);
    };
}

// The database holds each file's cells in the table SubfolderTable names, in the file's order; a number is
// given back as the shortest text that reads as the same number, an empty cell as empty text.
TTableSource DatabaseSource(TConnection& connection) {
    // The connection is captured by reference, so the source must not be called after the
    // connection is gone.
    return [&connection](const QString& name, const QStringList& header) {
        const QString table = SubfolderTable(u"steps12"_s, name);
        // rowid comes first and serves as the row number in messages. Header names are quoted so
        // they are read as column identifiers.
        QStringList columns{u"rowid"_s};
        for (const QString& column : header)
            columns << u"\"%1\""_s.arg(column);
        QVector<TCsvRow> rows;
        for (const TSqlRow& row :
             connection.Select(u"SELECT %1 FROM \"%2\" ORDER BY rowid"_s.arg(columns.join(u", "_s), table)).rows) {
            // Cells start after the rowid, and a NULL becomes empty text, as an empty CSV cell
            // would.
            TCsvRow cells{row[0].toInt(), {}};
            for (qsizetype c = 1; c < row.size(); ++c)
                cells.cells << (row[c].isNull() ? QString() : row[c].toString());
            rows << cells;
        }
        return TTableFile(table, u"row"_s, header, rows);
    };
}

TSteps12Constants ReadConstants(const TTableSource& source) {
    const TTableFile file = source(u"constants.csv"_s,
                          {u"name"_s, u"value"_s, u"unit"_s, u"applies_to"_s, u"note"_s});
    QHash<QString, double> values;
    for (const TCsvRow& row : file.Rows()) {
        if (values.contains(row.cells[0])) file.Refuse(row, u"%1 is given twice"_s.arg(row.cells[0]));
        // Every constant must be a number from 0, and a name may appear once. Names not asked for
        // below are ignored.
        values.insert(row.cells[0], file.NonNegative(row, 1));
    }
    auto value = [&](const QString& name) {
        if (!values.contains(name)) file.RefuseFile(u"no constant %1"_s.arg(name));
        return values.value(name);
    };
    TSteps12Constants constants;
    constants.WaterDepth = value(u"water_depth"_s);
    constants.SedimentDepth = value(u"sediment_depth"_s);
    constants.SedimentEffectiveDepth = value(u"sediment_effective_depth"_s);
    constants.SedimentOrganicCarbon = value(u"sediment_organic_carbon"_s);
    constants.SedimentBulkDensity = value(u"sediment_bulk_density"_s);
    constants.FieldToWaterRatio = value(u"field_to_water_area_ratio"_s);
    constants.Step1RunoffPercent = value(u"step1_runoff_drainage_percent"_s);
    constants.Step1NoAccumulationFactor = value(u"step1_no_accumulation_factor"_s);
    const double lag = value(u"step2_runoff_lag"_s);
    // The lag must be a whole number of days up to 365; negatives are already refused by
    // NonNegative. A lag of 2.5 is refused.
    if (lag != std::floor(lag) || lag > 365)
        file.RefuseFile(u"step2_runoff_lag %1 is not a whole number of days"_s.arg(lag));
    constants.Step2RunoffLag = static_cast<int>(lag);
    constants.Step2EquilibriumFactor = value(u"step2_equilibrium_factor"_s);
    // The other constants may be 0; these four must be above 0.
    if (constants.WaterDepth <= 0 || constants.SedimentDepth <= 0 || constants.SedimentBulkDensity <= 0 ||
        constants.Step2EquilibriumFactor <= 0)
        file.RefuseFile(
            u"the water depth, sediment depth, bulk density and equilibrium factor must be above 0"_s);
    return constants;
}

QVector<TSteps12Crop> ReadCrops(const TTableSource& source) {
    const TTableFile file = source(u"crops.csv"_s,
        {u"app_type"_s, u"crop"_s, u"kelvo_crop_code"_s, u"distance_crop_water_m"_s, u"drift_group"_s});
    QVector<TSteps12Crop> crops;
    for (const TCsvRow& row : file.Rows()) {
        TSteps12Crop crop;
        crop.AppType = file.WholeNumber(row, 0);
        // app_type must count 0, 1, 2, … in file order, so each crop's AppType equals its position
        // in the list.
        if (crop.AppType != crops.size())
            file.Refuse(row, u"app_type %1 where %2 follows"_s.arg(crop.AppType).arg(crops.size()));
        crop.Name = row.cells[1];
        crop.KelvoCropCode = row.cells[2];
        crop.DistanceToWater = file.NonNegative(row, 3);
        crop.DriftGroup = row.cells[4];
        // -1 marks a figure not yet given, since every accepted figure is 0 or more. ReadDrift and
        // ReadInterception use it to refuse a second figure and any figure left missing.
        crop.DriftPercent.fill(-1);
        crop.Interception.fill(-1);
        crops << crop;
    }
    if (crops.isEmpty()) file.RefuseFile(u"no crops"_s);
    return crops;
}

// Matches the exact name, letter case included, unlike FindCrop. Refuse never returns, so no
// return follows the loop.
TSteps12Crop& CropOf(QVector<TSteps12Crop>& crops, const TTableFile& file, const TCsvRow& row) {
    for (TSteps12Crop& crop : crops)
        if (crop.Name == row.cells[0]) return crop;
    file.Refuse(row, u"the crop \"%1\" is not in crops.csv"_s.arg(row.cells[0]));
}

void ReadDrift(const TTableSource& source, QVector<TSteps12Crop>& crops) {
    const TTableFile file = source(u"drift.csv"_s, {u"crop"_s, u"n_applications"_s, u"drift_percent"_s});
    for (const TCsvRow& row : file.Rows()) {
        TSteps12Crop& crop = CropOf(crops, file, row);
        // ">8" goes to the last column; a count n of 1 to 8 goes to column n - 1, so "3" goes to
        // column 2.
        int column = DriftColumns - 1;
        if (row.cells[1] != u">8"_s) {
            const int applications = file.WholeNumber(row, 1);
            if (applications < 1 || applications > DriftColumns - 1)
                file.Refuse(row, u"n_applications \"%1\" is none of 1 to 8 and >8"_s.arg(row.cells[1]));
            column = applications - 1;
        }
        const double percent = file.NonNegative(row, 2);
        if (percent > 100) file.Refuse(row, u"drift %1 % is above 100 %"_s.arg(row.cells[2]));
        if (crop.DriftPercent[column] >= 0) file.Refuse(row, u"the figure is given twice"_s);
        crop.DriftPercent[column] = percent;
    }
    // After all rows, every crop must have a figure in all nine columns.
    for (const TSteps12Crop& crop : crops)
        for (int column = 0; column < DriftColumns; ++column)
            if (crop.DriftPercent[column] < 0)
                file.RefuseFile(u"no drift of %1 for %2 applications"_s.arg(
                    crop.Name, column == DriftColumns - 1 ? u">8"_s : QString::number(column + 1)));
}

void ReadInterception(const TTableSource& source, QVector<TSteps12Crop>& crops) {
    const TTableFile file = source(u"interception.csv"_s,
                          {u"crop"_s, u"class_code"_s, u"crop_cover_class"_s, u"interception_fraction"_s});
    for (const TCsvRow& row : file.Rows()) {
        TSteps12Crop& crop = CropOf(crops, file, row);
        const int code = file.WholeNumber(row, 1);
        if (code < 1 || code > CropCoverClasses)
            file.Refuse(row, u"class_code %1 is none of 1 to 4"_s.arg(code));
        // The class name must equal CropCoverName exactly; code 4 must read "full canopy".
        if (CropCoverName(static_cast<TCropCover>(code)) != row.cells[2])
            file.Refuse(row, u"class %1 is \"%2\", not \"%3\""_s.arg(code).arg(
                                 CropCoverName(static_cast<TCropCover>(code)), row.cells[2]));
        const double fraction = file.NonNegative(row, 3);
        if (fraction > 1) file.Refuse(row, u"interception %1 is above 1"_s.arg(row.cells[3]));
        if (crop.Interception[code - 1] >= 0) file.Refuse(row, u"the figure is given twice"_s);
        crop.Interception[code - 1] = fraction;
    }
    for (const TSteps12Crop& crop : crops)
        for (int code = 1; code <= CropCoverClasses; ++code)
            if (crop.Interception[code - 1] < 0)
                file.RefuseFile(u"no interception of %1 for class %2"_s.arg(crop.Name).arg(code));
}

void ReadRunoffDrainage(const TTableSource& source, TSteps12Tables& tables) {
    const TTableFile file = source(u"runoff_drainage.csv"_s,
        {u"step"_s, u"region_season_code"_s, u"region"_s, u"season"_s, u"percent"_s, u"percent_of"_s});
    // Regions and seasons must match these spellings exactly, and "none" pairs only with "none":
    // "north" with "none" is refused.
    static const QStringList regions{u"north"_s, u"south"_s, u"none"_s};
    static const QStringList seasons{u"Oct-Feb"_s, u"Mar-May"_s, u"Jun-Sep"_s, u"none"_s};
    bool step1 = false;
    QSet<QString> keys;
    for (const TCsvRow& row : file.Rows()) {
        const double percent = file.NonNegative(row, 4);
        if (percent > 100) file.Refuse(row, u"%1 % is above 100 %"_s.arg(row.cells[4]));
        // The step is compared as text, so "1.0" is neither 1 nor 2.
        if (row.cells[0] == u"1"_s) {
            if (step1) file.Refuse(row, u"Step 1 is given twice"_s);
            step1 = true;
            tables.Step1RunoffPercent = percent;
        } else if (row.cells[0] == u"2"_s) {
            TRegionSeason regionSeason;
            regionSeason.Code = file.WholeNumber(row, 1);
            regionSeason.Region = row.cells[2];
            regionSeason.Season = row.cells[3];
            regionSeason.Percent = percent;
            if (!regions.contains(regionSeason.Region) || !seasons.contains(regionSeason.Season) ||
                (regionSeason.Region == u"none"_s) != (regionSeason.Season == u"none"_s))
                file.Refuse(row, u"\"%1\", \"%2\" is not a region and season"_s.arg(regionSeason.Region,
                                                                                    regionSeason.Season));
            // Region/seasons must be unique by Key.
            if (keys.contains(regionSeason.Key()))
                file.Refuse(row, u"%1 is given twice"_s.arg(regionSeason.Key()));
            keys.insert(regionSeason.Key());
            tables.RegionSeasons << regionSeason;
        } else {
            file.Refuse(row, u"step \"%1\" is neither 1 nor 2"_s.arg(row.cells[0]));
        }
    }
    if (!step1) file.RefuseFile(u"no Step 1 figure"_s);
    if (tables.RegionSeasons.isEmpty()) file.RefuseFile(u"no Step 2 region and season"_s);
    // Compared exactly, as read. This needs constants.csv read first.
    if (tables.Step1RunoffPercent != tables.Constants.Step1RunoffPercent)
        file.RefuseFile(u"Step 1 %1 % differs from constants.csv's %2 %"_s.arg(tables.Step1RunoffPercent)
                            .arg(tables.Constants.Step1RunoffPercent));
}

QVector<TOutputDay> ReadOutputDays(const TTableSource& source) {
    const TTableFile file = source(u"output_times.csv"_s, {u"day"_s, u"twa_reported"_s});
    QVector<TOutputDay> days;
    for (const TCsvRow& row : file.Rows()) {
        TOutputDay day;
        day.Day = file.WholeNumber(row, 0);
        if (row.cells[1] != u"yes"_s && row.cells[1] != u"no"_s)
            file.Refuse(row, u"twa_reported \"%1\" is neither yes nor no"_s.arg(row.cells[1]));
        day.TwaReported = row.cells[1] == u"yes"_s;
        // The first day must be 0 and every later day must be larger: 0, 1, 2, 4 passes; 0, 2, 2
        // is refused.
        if (days.isEmpty() ? day.Day != 0 : day.Day <= days.last().Day)
            file.Refuse(row, u"day %1 does not follow %2"_s.arg(day.Day).arg(
                                 days.isEmpty() ? u"the start"_s : QString::number(days.last().Day)));
        // An average over no time is no average.
        if (day.Day == 0 && day.TwaReported) file.Refuse(row, u"day 0 has no time-weighted average"_s);
        days << day;
    }
    if (days.isEmpty()) file.RefuseFile(u"no days"_s);
    return days;
}

// The order of these calls is required: drift and interception fill the crops ReadCrops made, and
// ReadRunoffDrainage checks against the constants.
TSteps12Tables ReadTables(const TTableSource& source) {
    TSteps12Tables tables;
    tables.Constants = ReadConstants(source);
    tables.Crops = ReadCrops(source);
    ReadDrift(source, tables.Crops);
    ReadInterception(source, tables.Crops);
    ReadRunoffDrainage(source, tables);
    tables.OutputDays = ReadOutputDays(source);
    return tables;
}

} // namespace

// Both entry points apply the same readers and checks; they differ only in where the rows come
// from.
TSteps12Tables ReadSteps12Tables(const QString& folder) {
    return ReadTables(FolderSource(folder));
}

TSteps12Tables LoadSteps12Tables(TConnection& connection) {
    return ReadTables(DatabaseSource(connection));
}

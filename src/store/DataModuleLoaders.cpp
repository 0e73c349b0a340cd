/*
 * Reads crops, locations, water body types and substance names from the data module's tables,
 * queries and connection, and returns them as domain objects or string lists. Most readers open a
 * record set, walk it from first to eof and close it through a TClosing guard. Parameterised
 * queries are closed, given their parameter and reopened before each read. LoadLocations fills
 * each location's water body and crop codes by rerunning two parameterised queries per location
 * row, and LocationsFor filters that result. NameByCode and FirstColumnValues leave a table that
 * was already open still open, while the Show methods leave their query open for the screens to
 * read.
 */
#include "store/DataModuleKelvoADO.h"

#include "domain/Crop.h"
#include "domain/Location.h"
#include "domain/WaterBodyType.h"
#include "foundation/ConcreteCollections.h"
#include "store/Locate.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Closes a record set when it goes out of scope, also when a read fails.
class TClosing {
public:
    explicit TClosing(TRecordSet& recordSet) : m_recordSet(recordSet) {}
    // Closes the record set whether or not it was open before the guard was made, so a table the
    // caller had open ends up closed too.
    ~TClosing() { m_recordSet.close(); }
    TClosing(const TClosing&) = delete;
    TClosing& operator=(const TClosing&) = delete;

private:
    TRecordSet& m_recordSet;
};

// A text column of a crop, empty for an unknown crop.
QString CropText(TConnection& db, const QString& column, const QString& cropCode) {
    // The column name is spliced into the statement text, so only fixed column names belong there;
    // the crop code goes in as a bound parameter.
    const TSqlResult found = db.Select(u"SELECT %1 FROM Crops WHERE CropCode = ?"_s.arg(column), {cropCode});
    // Only the first matching row is read; an unknown code gives an empty string, not an error.
    return found.rows.isEmpty() ? QString() : found.rows[0][0].toString();
}

bool Locate(TRecordSet& table, const QString& code) {
    return LocateByTextKeys(table, {code}, 1);
}

// One column of every row of a one-parameter query.
QStringList ColumnOf(TQuery& query, const QString& parameter, const QString& column) {
    // Closing first makes the reopen run with the new parameter even when the query was left open
    // by an earlier read.
    query.close();
    query.setParam(0, parameter);
    query.open();
    TClosing closing(query);
    QStringList values;
    for (query.first(); !query.eof(); query.next())
        values << query.fieldByName(column).asString();
    return values;
}

// Whether the crop rows beyond the first 25 belong in the list.
bool Wanted(const TRecordSet& crops, bool includeAll) {
    // For example, CropNr 25 is kept and CropNr 26 is dropped, unless includeAll is set.
    return includeAll || crops.fieldByName(u"CropNr"_s).asInteger() < 26;
}

} // namespace

// A crop is loaded run by run during an export: one prepared statement, not the crops table loaded and
// searched.
std::unique_ptr<TCrop> TdmKelvoADO::LoadCrop(const QString& cropCode) {
    // Returns nullptr for an unknown code; otherwise the caller owns the crop.
    const TSqlResult found = dbKelvoADO.Select(
        u"SELECT CropCode, Name, GanzelmeierCode, DistanceCropBank FROM Crops WHERE CropCode = ?"_s, {cropCode});
    if (found.rows.isEmpty()) return nullptr;
    const TSqlRow& crop = found.rows[0];
    // Indexes follow the SELECT order: code, name, Ganzelmeier code as an integer, bank distance
    // as a double.
    return std::make_unique<TCrop>(crop[0].toString(), crop[1].toString(), crop[2].toInt(), crop[3].toDouble());
}

// Keeps the same rows as LoadCropCodes, so codes and crops come out in the same order. qryCrops is
// closed afterwards, so CurrentCropCode returns empty until it is reopened.
std::unique_ptr<TAggregationList> TdmKelvoADO::LoadCrops(bool includeAll) {
    auto crops = std::make_unique<TAggregationList>();
    qryCrops.open();
    TClosing closing(qryCrops);
    for (qryCrops.first(); !qryCrops.eof(); qryCrops.next())
        if (Wanted(qryCrops, includeAll))
            crops->Add(new TCrop(qryCrops.fieldByName(u"CropCode"_s).asString(),
                                 qryCrops.fieldByName(u"Name"_s).asString(),
                                 qryCrops.fieldByName(u"GanzelmeierCode"_s).asInteger(),
                                 qryCrops.fieldByName(u"DistanceCropBank"_s).asFloat()));
    return crops;
}

QStringList TdmKelvoADO::LoadCropCodes(bool includeAll) {
    QStringList codes;
    qryCrops.open();
    TClosing closing(qryCrops);
    for (qryCrops.first(); !qryCrops.eof(); qryCrops.next())
        if (Wanted(qryCrops, includeAll)) codes << qryCrops.fieldByName(u"CropCode"_s).asString();
    return codes;
}

// Gives an empty string when the code is not found. A table that was open stays open, but its
// cursor has moved.
QString TdmKelvoADO::NameByCode(TRecordSet& table, const QString& code) {
    const bool wasOpen = table.active();
    if (!wasOpen) table.open();
    const QString name = Locate(table, code) ? table.fieldByName(u"Name"_s).asString() : QString();
    if (!wasOpen) table.close();
    return name;
}

QString TdmKelvoADO::CropName(const QString& cropCode) {
    return CropText(dbKelvoADO, u"Name"_s, cropCode);
}

QString TdmKelvoADO::SubstanceName(const QString& substanceCode) {
    return NameByCode(tblSubstances, substanceCode);
}

QString TdmKelvoADO::CropDirName(const QString& cropCode) {
    return CropText(dbKelvoADO, u"Dir_Name"_s, cropCode);
}

// False for an unknown crop as well as for a crop without air blast; tblCrops is closed afterwards
// even if it was open before.
bool TdmKelvoADO::IsAirBlastCrop(const QString& cropCode) {
    tblCrops.open();
    TClosing closing(tblCrops);
    return Locate(tblCrops, cropCode) && tblCrops.fieldByName(u"AirBlast"_s).asBoolean();
}

// Each location row costs two more queries, one for its water bodies and one for its crops. The
// caller owns the list, and the list owns the locations.
std::unique_ptr<TAggregationList> TdmKelvoADO::LoadLocations() {
    auto locations = std::make_unique<TAggregationList>();
    tblLocations.open();
    TClosing closing(tblLocations);
    for (tblLocations.first(); !tblLocations.eof(); tblLocations.next()) {
        const QString code = tblLocations.fieldByName(u"LocationCode"_s).asString();
        auto location = std::make_unique<TLocation>(code, tblLocations.fieldByName(u"Name"_s).asString());
        location->LocationTypeCode = tblLocations.fieldByName(u"LocationTypeCode"_s).asString();
        location->WaterBodyCodes = WaterBodyCodesAt(code);
        location->CropCodes = FirstCropCodesAt(code);
        // The location is released only after all its fields are set, so a throwing read frees it
        // through the unique_ptr.
        locations->Add(location.release());
    }
    return locations;
}

QStringList TdmKelvoADO::WaterBodyCodesAt(const QString& locationCode) {
    return ColumnOf(qryWaterbodyTypes, locationCode, u"WaterBodyCode"_s);
}

QStringList TdmKelvoADO::FirstCropCodesAt(const QString& locationCode) {
    return ColumnOf(qryCropsAtLoc, locationCode, u"CropCode"_s);
}

QStringList TdmKelvoADO::FirstCropLocationCodes(const QString& cropCode) {
    return ColumnOf(qryLocationWithCrops, cropCode, u"LocationCode"_s);
}

QStringList TdmKelvoADO::LocationCodes() {
    return FirstColumnValues(tblLocations);
}

// Returns the first column of every row. A table that was closed is opened and closed again; one
// that was open goes back to the row it was on.
QStringList TdmKelvoADO::FirstColumnValues(TRecordSet& table) {
    const bool wasOpen = table.active();
    const QString current = wasOpen && !table.isEmpty() ? table.field(0).asString() : QString();
    if (!wasOpen) table.open();
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values << table.field(0).asString();
    if (!wasOpen) {
        table.close();
        return values;
    }
    // Back to the caller's row.
    for (table.first(); !table.eof() && table.field(0).asString() != current; table.next()) {
    }
    return values;
}

QStringList TdmKelvoADO::GetWaterBodyCodes() {
    tblWaterbodyType.open();
    TClosing closing(tblWaterbodyType);
    QStringList codes;
    for (tblWaterbodyType.first(); !tblWaterbodyType.eof(); tblWaterbodyType.next())
        codes << tblWaterbodyType.fieldByName(u"WaterbodyCode"_s).asString();
    return codes;
}

// Returns nullptr for an unknown code. The code is passed as both of the first two constructor
// arguments.
std::unique_ptr<TWaterBodyType> TdmKelvoADO::LoadWaterBodyType(const QString& waterBodyCode) {
    qryWaterBodyType.close();
    qryWaterBodyType.setParam(0, waterBodyCode);
    qryWaterBodyType.open();
    TClosing closing(qryWaterBodyType);
    if (qryWaterBodyType.isEmpty()) return nullptr;
    qryWaterBodyType.first();
    const QString code = qryWaterBodyType.fieldByName(u"WaterBodyCode"_s).asString();
    return std::make_unique<TWaterBodyType>(code, code, qryWaterBodyType.fieldByName(u"Width"_s).asInteger(),
                                            qryWaterBodyType.fieldByName(u"SegmentLength"_s).asInteger(),
                                            qryWaterBodyType.fieldByName(u"TotalLength"_s).asInteger(),
                                            qryWaterBodyType.fieldByName(u"Depth"_s).asFloat(),
                                            qryWaterBodyType.fieldByName(u"DistanceBankWater"_s).asFloat());
}

// A location is kept only if it grows at least one of the given crops and lies at one of the given
// water bodies, both compared case-insensitively. Items in crops that are not TCrop are skipped,
// so an empty crop collection removes every location.
std::unique_ptr<TAggregationList> TdmKelvoADO::LocationsFor(const ICollection& crops,
                                                            const QStringList& waterBodyCodes) {
    std::unique_ptr<TAggregationList> locations = LoadLocations();
    QList<TLocation*> failed;
    for (TLocation* location : locations->Items<TLocation>()) {
        bool growsCrop = false;
        // The loop stops at the first crop found at the location.
        for (auto it = crops.CreateIterator(); !it->IsDone() && !growsCrop;) {
            const auto* crop = dynamic_cast<const TCrop*>(it->Next());
            growsCrop = crop && location->CropCodes.contains(crop->CropCode, Qt::CaseInsensitive);
        }
        bool hasWaterBody = false;
        for (const QString& code : location->WaterBodyCodes)
            if (waterBodyCodes.contains(code, Qt::CaseInsensitive)) {
                hasWaterBody = true;
                break;
            }
        if (!growsCrop || !hasWaterBody) failed << location;
    }
    // Removal happens in a second pass so that the list is not changed while it is being iterated.
    // Once removed, the list no longer holds the location, so it is deleted here.
    for (TLocation* location : failed) {
        locations->Remove(location);
        delete location;
    }
    return locations;
}

QString TdmKelvoADO::CurrentLocationCode() {
    // Empty while tblLocations is closed or empty; LoadLocations closes it through its guard.
    if (!tblLocations.active() || tblLocations.isEmpty()) return {};
    return tblLocations.fieldByName(u"LocationCode"_s).asString();
}

QString TdmKelvoADO::CurrentCropCode() {
    if (!qryCrops.active() || qryCrops.isEmpty()) return {};
    return qryCrops.fieldByName(u"CropCode"_s).asString();
}

void TdmKelvoADO::ShowCropsAtCurrentLocation() {
    qryCropsAtLoc.close();
    // With no current location, the query runs with an empty code.
    qryCropsAtLoc.setParam(0, CurrentLocationCode());
    qryCropsAtLoc.open();
}

void TdmKelvoADO::ShowLocationsWithCurrentCrop() {
    qryLocationWithCrops.close();
    qryLocationWithCrops.setParam(0, CurrentCropCode());
    qryLocationWithCrops.open();
}

bool TdmKelvoADO::ShowLocationsAtWaterBody(const QString& waterBodyCode) {
    qryLocationsAtWaterbody.close();
    qryLocationsAtWaterbody.setParam(0, waterBodyCode);
    qryLocationsAtWaterbody.open();
    // Reports whether the query stayed open after the reopen.
    return qryLocationsAtWaterbody.active();
}

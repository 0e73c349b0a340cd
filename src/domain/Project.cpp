/*
 * Implements the project's name and description rules, its choice of scenarios and crops, and the
 * runs built from them. SelectLocations and SelectCrops fill Locations and Crops. CreateRuns turns
 * each crop season of each crop and scenario pair into numbered runs for the parent and its
 * metabolites. Save checks the directory, then inserts the project row, marks the directory,
 * stores the runs through StoreRuns and registers the TOXSWA map, all inside one transaction. The
 * default root is a function-local static shared by the whole process, and the store is reached
 * through the global dmKelvoADO.
 */
#include "domain/Project.h"

#include "domain/Crop.h"
#include "domain/Location.h"
#include "domain/Run.h"
#include "foundation/Errors.h"
#include "foundation/UserInterface.h"
#include "foundation/Utils.h"
#include "store/DataModuleKelvoADO.h"
#include "store/TextRules.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set on the first call to $HOME/KelvoProjects; SetDefaultProjectRoot overwrites this same string,
// so every later project starts from the new root.
QString& ProjectRoot() {
    static QString root = QDir::homePath() + u"/KelvoProjects"_s;
    return root;
}

// Midnight of today, so creation and modification dates carry no time of day.
QDateTime Today() {
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

} // namespace

QString DefaultProjectRoot() {
    return ProjectRoot();
}

void SetDefaultProjectRoot(const QString& directory) {
    ProjectRoot() = directory;
}

// SetName and SetDescription throw EKelvoError on a refused text, so no project is built with one.
// ModificationDate can copy CreationDate only because the header declares CreationDate first.
TProject::TProject(const QString& name, const QString& description)
    : Path(DefaultProjectRoot()), Locations(std::make_unique<TAggregationList>()),
      Crops(std::make_unique<TAssociationList>()),
      WaterBodies({u"focus_ditch"_s, u"focus_pond"_s, u"focus_stream"_s}), CreationDate(Today()),
      ModificationDate(CreationDate), Runs(std::make_unique<TAggregationList>()) {
    SetName(name);
    SetDescription(description);
}

TProject::~TProject() = default;

// An empty name passes here; only ProjectNameRefusal refuses it. A 21-character name passes the
// character checks and fails only the length check.
QString ProjectNameTextRefusal(const QString& name) {
    if (HasInvalidNameChar(name)) return u"invalid character (/ \\ : ? \" < > |)"_s;
    try {
        CheckSingleLineText(name, u"The project name"_s);
    } catch (const EKelvoError& e) {
        return e.Message();
    }
    if (name.size() > MaxProjectNameLength)
        return u"The name %1 is longer than %2 characters: please shorten it."_s.arg(name).arg(MaxProjectNameLength);
    return {};
}

QString ProjectNameRefusal(const QString& name) {
    // Emptiness is checked first so it gets its own message. The store lookup comes last because
    // it is the only check that needs the database.
    if (name.isEmpty()) return u"Enter project name"_s;
    if (const QString refusal = ProjectNameTextRefusal(name); !refusal.isEmpty()) return refusal;
    if (!dmKelvoADO->ProjectNameIsFree(name)) return u"Project name already exists"_s;
    return {};
}

// The check comes before the assignment, so a refused name leaves Name as it was.
void TProject::SetName(const QString& name) {
    if (const QString refusal = ProjectNameTextRefusal(name); !refusal.isEmpty()) throw EKelvoError(refusal);
    Name = name;
}

QString ProjectDescriptionRefusal(const QString& description) {
    try {
        CheckSingleLineText(description, u"The project description"_s);
    } catch (const EKelvoError& e) {
        return e.Message();
    }
    if (description.size() > MaxProjectDescriptionLength)
        return u"The project description has %1 characters, more than %2: please shorten it."_s
            .arg(description.size())
            .arg(MaxProjectDescriptionLength);
    return {};
}

void TProject::SetDescription(const QString& description) {
    if (const QString refusal = ProjectDescriptionRefusal(description); !refusal.isEmpty())
        throw EKelvoError(refusal);
    Description = description;
}

QString TProject::GetSubstanceName() const {
    return dmKelvoADO->SubstanceName(SubstanceCode);
}

bool TProject::HasLocations() const {
    return Locations->Count() > 0;
}

bool TProject::HasCrops() const {
    return Crops->Count() > 0;
}

bool TProject::IsComplete() const {
    return !Name.isEmpty() && HasSubstance() && HasLocations() && HasCrops();
}

bool TProject::HasLocation(const TLocation& location) const {
    for (const TLocation* chosen : Locations->Items<TLocation>())
        if (chosen->LocationCode == location.LocationCode) return true;
    return false;
}

bool TProject::HasCrop(const TCrop& crop) const {
    for (const TCrop* chosen : Crops->Items<TCrop>())
        if (chosen->CropCode == crop.CropCode) return true;
    return false;
}

// The list is replaced even when source is null, which leaves no locations. Copies are added in
// the order of locationCodes, taking only the first match for each code. Codes that are not found
// are skipped, and a code given twice adds two copies.
void TProject::SelectLocations(const TAggregationList* source, const QStringList& locationCodes) {
    Locations = std::make_unique<TAggregationList>();
    if (!source) return;
    const QList<TLocation*> candidates = source->Items<TLocation>();
    for (const QString& code : locationCodes)
        for (const TLocation* location : candidates)
            if (location->LocationCode == code) {
                Locations->Add(location->Copy().release());
                break;
            }
}

void TProject::SelectCrop(const TAggregationList& source, const QString& cropName) {
    SelectCrops(source, {cropName});
}

// Unlike locations, crops are added as pointers into source, so source must outlive this list.
void TProject::SelectCrops(const TAggregationList& source, const QStringList& cropNames) {
    Crops = std::make_unique<TAssociationList>();
    const QList<TCrop*> candidates = source.Items<TCrop>();
    for (const QString& name : cropNames)
        for (TCrop* crop : candidates)
            if (crop->Name == name) {
                Crops->Add(crop);
                break;
            }
}

// Answers the first run with that RunID, or nullptr when there is none.
TRun* TProject::FindRun(const QString& runId) const {
    for (TRun* run : Runs->Items<TRun>())
        if (run->RunID == runId) return run;
    return nullptr;
}

// One run number per crop season and scenario; a second metabolite of a parent forming two metabolites
// takes the next number at a drainage scenario, where MACRO computes one metabolite per run.
bool TProject::CreateRuns() {
    Runs = std::make_unique<TAggregationList>();
    // Numbering continues above the highest stored run number, and each crop season takes the next
    // one.
    int n = dmKelvoADO->HighestRunNumber();
    for (const TCrop* crop : Crops->Items<TCrop>())
        for (const TLocation* location : Locations->Items<TLocation>()) {
            QStringList waterBodies;
            // Only the project's water bodies that the scenario also has are used, in the
            // project's order, compared without regard to letter case.
            for (const QString& code : WaterBodies)
                if (location->WaterBodyCodes.contains(code, Qt::CaseInsensitive)) waterBodies << code;
            TQuery& seasons = dmKelvoADO->OpenCropLocationRows(crop->CropCode, location->LocationCode);
            // The first season reads the "1st" default pattern and every later season of the pair
            // reads "2nd".
            QString cropKey = u"1st"_s;
            for (seasons.first(); !seasons.eof(); seasons.next()) {
                ++n;
                TRun pattern;
                dmKelvoADO->GetDefaultPattern(SubstanceCode, crop->CropCode, location->LocationCode, cropKey,
                                              pattern.AppMethod, pattern.NumberOfApps, pattern.FirstDayYrApp,
                                              pattern.LastDayYrApp, pattern.MinIntervalApps);
                const QString cropNr = seasons.fieldByName(u"CropNr"_s).asString();
                // Each call adds one run per water body, all with the same number. For example,
                // with highest number 10, two water bodies and only metabolite1, the first season
                // gives four runs numbered 11 (two _pa, two _m1), and the next season gives runs
                // numbered 12.
                const auto addRuns = [&](const QString& substance, int number, const QString& suffix) {
                    for (const QString& water : waterBodies) {
                        auto run = std::make_unique<TRun>();
                        run->Name = crop->CropCode + u'_' + location->LocationCode + u'_' + water;
                        run->SubstanceCode = substance;
                        run->LocationCode = location->LocationCode;
                        run->CropCode = crop->CropCode;
                        run->WaterbodyCode = water;
                        run->CropNr = cropNr;
                        run->CreationDate = CreationDate;
                        run->ModificationDate = ModificationDate;
                        run->AppMethod = pattern.AppMethod;
                        run->NumberOfApps = pattern.NumberOfApps;
                        run->FirstDayYrApp = pattern.FirstDayYrApp;
                        run->LastDayYrApp = pattern.LastDayYrApp;
                        run->MinIntervalApps = pattern.MinIntervalApps;
                        run->Selected = true;
                        run->Locked = true;
                        run->SetRunID(number, suffix);
                        run->SetNumberOfApplications(run->NumberOfApps);
                        Runs->Add(run.release());
                    }
                };
                addRuns(SubstanceCode, n, u"_pa"_s);
                const QString metabolite1 = dmKelvoADO->SubstanceText(SubstanceCode, u"MetSubCode1"_s);
                if (!metabolite1.isEmpty()) addRuns(metabolite1, n, u"_m1"_s);
                const QString metabolite2 = dmKelvoADO->SubstanceText(SubstanceCode, u"MetSubCode2"_s);
                if (!metabolite2.isEmpty()) {
                    // At a runoff scenario the second metabolite shares the season's number as
                    // _m2. At any other scenario it gets its own number only when PRZMRelationship
                    // is 3, as _m1 beside a repeated set of parent runs; for any other
                    // relationship no run is made for it there.
                    if (location->IsRunoff()) {
                        addRuns(metabolite2, n, u"_m2"_s);
                    } else if (dmKelvoADO->PRZMRelationship(SubstanceCode) == 3) {
                        ++n;
                        addRuns(SubstanceCode, n, u"_pa"_s);
                        addRuns(metabolite2, n, u"_m1"_s);
                    }
                }
                cropKey = u"2nd"_s;
            }
            seasons.close();
        }
    return true;
}

// The inserts of all runs and applications make one transaction, unless the caller has one open.
bool TProject::StoreRuns(bool createFirst) {
    if (createFirst) CreateRuns();
    // When the insert cannot be opened, nothing is stored and false is returned.
    if (!dmKelvoADO->OpenRunInsert()) return false;
    dmKelvoADO->CloseRuns();
    const QList<TRun*> runs = Runs->Items<TRun>();
    {
        TTransaction transaction(dmKelvoADO->dbKelvoADO);
        // Every run row is inserted and the run insert closed before any application rows are
        // written.
        for (const TRun* run : runs)
            run->InsertRecord(ProjectID);
        dmKelvoADO->CloseRunInsert();
        for (const TRun* run : runs)
            run->InsertApplicationRecords();
    }
    dmKelvoADO->OpenRuns();
    ShowMessage(u"Created runs: "_s + QString::number(runs.size()));
    return true;
}

// The project row, its runs and its map are stored together or not at all. The project directory is
// made and marked as the project's own; a directory that exists and holds anything is refused.
bool TProject::Save(bool createRuns) {
    // Throws before anything is stored or made. After this line Path no longer holds the root but
    // the project directory.
    CheckNewProjectDirectory();
    SetPath(Path + u'/' + Name);
    bool madeDirectory = false;
    try {
        TTransaction transaction(dmKelvoADO->dbKelvoADO);
        ProjectID =
            dmKelvoADO->InsertProject(Name, Description, Path, SubstanceCode, CreationDate, ModificationDate);
        // A project ID of 0 or less ends Save with false, before any directory is touched.
        if (ProjectID <= 0) return false;
        madeDirectory = MarkProjectDirectory();
        const bool result = StoreRuns(createRuns);
        // RegisterToxswaMap shows its own errors instead of throwing, so a map failure does not
        // undo the project.
        RegisterToxswaMap();
        return result;
    } catch (...) {
        // The row is rolled back: so goes the directory made for it.
        QFile::remove(Path + u'/' + ProjectMarkerName);
        // rmdir removes only an empty directory, and only one this call made, so a directory that
        // already existed is left alone.
        if (madeDirectory) QDir().rmdir(Path);
        throw;
    }
}

// A project registered again keeps its map number; its old map row goes, and its link with it.
void TProject::RegisterToxswaMap() {
    try {
        TConnection& db = dmKelvoADO->dbKelvoADO;
        TQuery maps(&db, u"qryToxswaMap"_s, {u"SELECT *"_s, u"FROM ToxswaMap"_s, u"ORDER BY MapID"_s});
        maps.open();
        // Map IDs start at 1 in an empty table. Without a name match, the ID is the last (highest)
        // MapID plus one; for example, maps 1, 2 and 5 give 6.
        int mapId = 1;
        if (!maps.isEmpty()) {
            bool found = false;
            for (maps.first(); !maps.eof(); maps.next())
                if (maps.fieldByName(u"Name"_s).asString() == Name) {
                    mapId = maps.fieldByName(u"MapID"_s).asInteger();
                    maps.deleteRecord();
                    found = true;
                    break;
                }
            if (!found) {
                maps.last();
                mapId = maps.fieldByName(u"MapID"_s).asInteger() + 1;
            }
        }
        // The map is appended again with its reused or new ID, then linked to ProjectID.
        maps.appendRecord({mapId, Name, Description, QDateTime::currentDateTime(), true});
        maps.close();
        TQuery links(&db, u"qryMapxProject"_s, {u"Select * from mapxproject"_s});
        links.open();
        links.appendRecord({mapId, ProjectID});
        links.close();
    } catch (...) {
        ShowCurrentException();
    }
}

// Runs that shared a run number share one new number in the copy.
std::unique_ptr<TProject> TProject::CopyProject(const QString& newName, const QString& newDescription) const {
    auto copy = std::make_unique<TProject>(newName, newDescription);
    // The copy starts with the highest stored project ID and the default root rather than this
    // project's directory.
    copy->ProjectID = dmKelvoADO->HighestProjectID();
    copy->Path = DefaultProjectRoot();
    copy->SubstanceCode = SubstanceCode;
    int n = dmKelvoADO->HighestRunNumber();
    int previous = -1;
    for (const TRun* run : Runs->Items<TRun>()) {
        const int number = RunNumberOf(run->RunID);
        // A number changes only when the source number differs from the one before, so shared
        // numbers must be adjacent in Runs. For example, source numbers 11, 11, 12 with highest 20
        // become 21, 21, 22.
        if (number != previous) ++n;
        // A run whose Copy answers null is left out, but its number still counts as the previous
        // one.
        if (std::unique_ptr<TRun> runCopy = run->Copy(n)) copy->Runs->Add(runCopy.release());
        previous = number;
    }
    return copy;
}

/*
 * Keeps a run's values and derives from them what the store, the drift calculation and the
 * scenario models need: the run row and application rows it appends through dmKelvoADO, the drift
 * loading of each application, the TOXSWA simulation period, scheme numbers, and PRZM and MACRO
 * file and folder names. Most derivations read RunID, which SetRunID builds from the run number
 * and WaterbodyCode, so WaterbodyCode must be set before SetRunID is called. Applications is a
 * list the run owns and holds from construction on. GetApplication and RateOf address it by
 * 1-based position, SetNumberOfApplications replaces it, and Copy copies each of its applications.
 */
#include "domain/Run.h"

#include "domain/Crop.h"
#include "domain/RunApplication.h"
#include "domain/WaterBodyType.h"
#include "drift/Drift.h"
#include "foundation/UserInterface.h"
#include "foundation/Utils.h"
#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// IsTwoSeasonVegetable matches these two crop codes exactly, letter case included.
const QString VegetablesRoot = u"Vegetables, root"_s;
const QString VegetablesLeafy = u"Vegetables, leafy"_s;

// One simulation period: it starts on the first day of startMonth in startYear and ends on endDay
// of endMonth in endYear.
struct TPeriod {
    int startYear;
    int startMonth;
    int endYear;
    int endMonth;
    int endDay;
};

// A run without a date stores none.
QVariant NullWhenInvalid(const QDateTime& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

// Applications exists from the start, so GetApplication and InsertApplicationRecords can
// dereference it before SetNumberOfApplications is ever called.
TRun::TRun() : Applications(std::make_unique<TAggregationList>()) {}

void TRun::SetRunID(int runNumber, const QString& suffix) {
    RunID = RunNumberText(runNumber, WaterbodyCode) + suffix;
}

void TRun::SetNumberOfApplications(int n) {
    // The new list is filled before it replaces the old one, and the old applications go with the
    // old list. An n of zero or less leaves an empty list.
    auto applications = std::make_unique<TAggregationList>();
    for (int i = 1; i <= n; ++i)
        applications->Add(new TRunApplication(i, AppMethod));
    Applications = std::move(applications);
}

TRunApplication* TRun::GetApplication(int position) const {
    // Positions are 1-based and reach GetItem unchanged. Position 0, negative positions and
    // positions past Count() answer nullptr without touching the list.
    if (position < 1 || position > Applications->Count()) return nullptr;
    return static_cast<TRunApplication*>(Applications->GetItem(position));
}

double TRun::RateOf(int position) const {
    const TRunApplication* application = GetApplication(position);
    return application ? application->Rate : 0.0;
}

bool TRun::InsertRecord(int projectId) const {
    try {
        TTable& table = dmKelvoADO->tblRunInsert;
        if (!table.active()) table.open();
        // The values follow the column order of tblRunInsert. An empty Name is stored as "RUN" +
        // RunID, and the application window days are also stored as text. An absent buffer is
        // stored as null, and so is a zero reduction.
        table.appendRecord({
            RunID,
            projectId,
            LocationCode,
            CropCode,
            WaterbodyCode,
            Name.isEmpty() ? u"RUN"_s + RunID : Name,
            NullWhenInvalid(CreationDate),
            NullWhenInvalid(ModificationDate),
            AppMethod,
            NumberOfApps,
            FirstDayYrApp,
            LastDayYrApp,
            MinIntervalApps,
            0,
            SelectedText(),
            u"Not Available"_s,
            CropNr,
            ShortRunCode(RunID),
            DayNumberToText(FirstDayYrApp),
            DayNumberToText(LastDayYrApp),
            QString(),
            Locked,
            Mitigation.Buffer ? QVariant(*Mitigation.Buffer) : QVariant(),
            Mitigation.Reduction != 0 ? QVariant(Mitigation.Reduction) : QVariant(),
        });
    } catch (...) {
        // Any exception, not only a store error, is shown to the user and answered with false, so
        // none reaches the caller.
        ShowCurrentException();
        return false;
    }
    return true;
}

bool TRun::InsertApplicationRecords() const {
    // When the insert table cannot be opened, no row is written. An append failure returns at once
    // and leaves the rows already appended.
    if (!dmKelvoADO->OpenApplicationInsert()) return false;
    for (const TRunApplication* application : Applications->Items<TRunApplication>()) {
        try {
            dmKelvoADO->tblApplicationInsert.appendRecord({
                application->ApplicationNr,
                RunID,
                application->Rate,
                application->CAM,
                application->Depi,
                application->Perc,
            });
        } catch (...) {
            ShowCurrentException();
            return false;
        }
    }
    dmKelvoADO->CloseApplicationInsert();
    return true;
}

bool TRun::DriftLoading(int position, double& deposition, double& massLoading, double& concentration,
                        bool step3) const {
    // Both are loaded from the store on each call and live only for that call. Either may be null,
    // which the other overload accepts.
    const std::unique_ptr<TWaterBodyType> waterBody = dmKelvoADO->LoadWaterBodyType(WaterbodyCode);
    const std::unique_ptr<TCrop> crop = dmKelvoADO->LoadCrop(CropCode);
    return DriftLoading(position, crop.get(), waterBody.get(), deposition, massLoading, concentration, step3);
}

bool TRun::DriftLoading(int position, const TCrop* crop, const TWaterBodyType* waterBody, double& deposition,
                        double& massLoading, double& concentration, bool step3) const {
    // Example: a rate of 0.5 kg/ha becomes 500 g/ha. A missing application gives a rate of 0.
    const double rate = RateOf(position) * 1000.0; // kg/ha to g/ha
    // With step3, a default TMitigation takes the place of the run's own, so the loading is
    // computed without mitigation.
    return CalculateDriftLoading(*dmKelvoADO, AppMethod, NumberOfApps, crop, waterBody, rate, deposition,
                                 massLoading, concentration, step3 ? TMitigation() : Mitigation);
}

bool TRun::SimulationPeriod(QDate& startDate, QDate& endDate) const {
    // Runoff scenarios start in spring, summer or autumn by the first day of application.
    const int season = FirstDayYrApp >= 60 && FirstDayYrApp <= 151    ? 0
                       : FirstDayYrApp >= 152 && FirstDayYrApp <= 273 ? 1
                                                                      : 2;
    // Each scenario has one period per season. The D codes use the same period in all three
    // seasons, while the R codes differ by season. Example: R2 in summer runs from 1 June 1989 to
    // 31 May 1990.
    static const struct {
        const char16_t* code;
        TPeriod period[3];
    } periods[] = {
        {u"D1", {{1982, 1, 1983, 4, 30}, {1982, 1, 1983, 4, 30}, {1982, 1, 1983, 4, 30}}},
        {u"D2", {{1986, 1, 1987, 4, 30}, {1986, 1, 1987, 4, 30}, {1986, 1, 1987, 4, 30}}},
        {u"D3", {{1992, 1, 1993, 4, 30}, {1992, 1, 1993, 4, 30}, {1992, 1, 1993, 4, 30}}},
        {u"D4", {{1985, 1, 1986, 4, 30}, {1985, 1, 1986, 4, 30}, {1985, 1, 1986, 4, 30}}},
        {u"D5", {{1978, 1, 1979, 4, 30}, {1978, 1, 1979, 4, 30}, {1978, 1, 1979, 4, 30}}},
        {u"D6", {{1986, 1, 1987, 4, 30}, {1986, 1, 1987, 4, 30}, {1986, 1, 1987, 4, 30}}},
        {u"R1", {{1984, 3, 1985, 2, 28}, {1978, 6, 1979, 5, 31}, {1978, 10, 1979, 9, 30}}},
        {u"R2", {{1977, 3, 1978, 2, 28}, {1989, 6, 1990, 5, 31}, {1977, 10, 1978, 9, 30}}},
        {u"R3", {{1980, 3, 1981, 2, 28}, {1975, 6, 1976, 5, 31}, {1980, 10, 1981, 9, 30}}},
        {u"R4", {{1984, 3, 1985, 2, 28}, {1985, 6, 1986, 5, 31}, {1979, 10, 1980, 9, 30}}},
    };
    for (const auto& entry : periods) {
        // Only the entry whose code equals LocationCode sets the dates. The answer is true either
        // way.
        if (LocationCode != QStringView(entry.code)) continue;
        const TPeriod& p = entry.period[season];
        startDate = QDate(p.startYear, p.startMonth, 1);
        endDate = QDate(p.endYear, p.endMonth, p.endDay);
    }
    return true;
}

std::unique_ptr<TRun> TRun::Copy(int newRunNumber) const {
    try {
        // Every field is copied except RunID, which gets the new number, and Name. Any exception
        // during the copy answers nullptr.
        auto copy = std::make_unique<TRun>();
        copy->Selected = Selected;
        copy->SubstanceCode = SubstanceCode;
        copy->LocationCode = LocationCode;
        copy->CropCode = CropCode;
        copy->CropNr = CropNr;
        copy->WaterbodyCode = WaterbodyCode;
        // The suffix ("_pa", "_m1", "_m2") ends the run ID, however many digits its number has.
        copy->SetRunID(newRunNumber, RunID.right(3));
        copy->Name = u"copy_"_s + Name;
        copy->CreationDate = CreationDate;
        copy->ModificationDate = ModificationDate;
        copy->AppMethod = AppMethod;
        copy->NumberOfApps = NumberOfApps;
        copy->FirstDayYrApp = FirstDayYrApp;
        copy->LastDayYrApp = LastDayYrApp;
        copy->MinIntervalApps = MinIntervalApps;
        copy->Locked = Locked;
        copy->Mitigation = Mitigation;
        for (const TRunApplication* application : Applications->Items<TRunApplication>())
            copy->Applications->Add(application->Copy().release());
        return copy;
    } catch (...) {
        return nullptr;
    }
}

bool TRun::IsRunoff() const {
    // The runoff scenario codes R1 to R4 start with R; the D codes do not.
    return LocationCode.startsWith(u'R');
}

QString TRun::RunNumberPart() const {
    return ::RunNumberPart(RunID);
}

int TRun::RunNumber() const {
    // A negative answer from RunNumberOf is reported as 0.
    return std::max(RunNumberOf(RunID), 0);
}

bool TRun::IsMetabolite() const {
    return IsMetaboliteRunId(RunID);
}

QString TRun::SelectedText() const {
    // An unselected run gives an empty string, which InsertRecord stores as it is.
    return Selected ? u"Yes"_s : QString();
}

int TRun::ApplicationSchemeNumber() const {
    const QString ending = RunID.right(2);
    // The last two characters of RunID pick the substance digit: m1 gives 1, m2 gives 2, and
    // anything else gives 0.
    const int substanceDigit = ending == u"m1"_s ? 1 : ending == u"m2"_s ? 2 : 0;
    int waterDigit = 0;
    if (WaterbodyCode == u"focus_ditch"_s)
        waterDigit = 1;
    else if (WaterbodyCode == u"focus_pond"_s)
        waterDigit = 2;
    else if (WaterbodyCode == u"focus_stream"_s)
        waterDigit = 3;
    // A water body other than the three FOCUS codes yields only the substance digit, without the
    // run number.
    if (waterDigit == 0) return substanceDigit;
    // Example: run 12 in focus_pond for the first metabolite gives (12*10+2)*10+1 = 1221.
    return (RunNumber() * 10 + waterDigit) * 10 + substanceDigit;
}

QString TRun::MacroOutputFileName() const {
    const QString number = RunNumberPart();
    // The name joins "macro", the number part, the two characters of RunID that start one
    // character after that part, and ".m2t".
    return u"macro"_s + number + RunID.mid(number.size() + 1, 2) + u".m2t"_s;
}

QString TRun::PRZMOutputFileName() const {
    const QString ending = RunID.right(2);
    // The parent run maps to 1 and the two metabolites to 2 and 3. Any other ending leaves the
    // digit empty, so the name ends in "-C.p2t".
    const QString digit = ending == u"pa"_s   ? u"1"_s
                          : ending == u"m1"_s ? u"2"_s
                          : ending == u"m2"_s ? u"3"_s
                                              : QString();
    return RunNumberPart() + u"-C"_s + digit + u".p2t"_s;
}

QString TRun::GetCropName() const {
    return dmKelvoADO->CropName(CropCode);
}

QString TRun::MacroCropName() const {
    QString name = GetCropName();
    const QString code = CropCode.toUpper();
    // EARLY is looked for first in the upper-cased crop code, then LATE. Without either, the full
    // crop name is answered.
    qsizetype p = code.indexOf(u"EARLY"_s);
    if (p < 0) p = code.indexOf(u"LATE"_s);
    if (p < 0) return name;
    // The crop name is cut at the position found in the code and then trimmed, and a trailing
    // comma is dropped.
    name = name.left(p).trimmed();
    if (name.endsWith(u',')) name.chop(1);
    return name;
}

QString TRun::CropFolderName() const {
    return dmKelvoADO->CropDirName(CropCode);
}

QString TRun::PRZMFolderName() const {
    const QString folder = dmKelvoADO->CropDirName(CropCode);
    // Example: "Vegetables, root" with CropNr "1st" gets its folder name followed by "_1st". Every
    // other crop uses the folder name alone.
    return IsTwoSeasonVegetable() ? folder + u'_' + CropNr : folder;
}

QString TRun::PRZMCropCode() const {
    return IsTwoSeasonVegetable() ? CropCode + u' ' + CropNr : CropCode;
}

bool TRun::IsTwoSeasonVegetable() const {
    return CropCode == VegetablesRoot || CropCode == VegetablesLeafy;
}

QString TRun::ClassName() const {
    return u"TRun"_s;
}

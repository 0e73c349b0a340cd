#include "domain/ExportLookups.h"
#include "domain/ExportTransaction.h"
#include "domain/Project.h"
#include "domain/ProjectProgress.h"
#include "domain/Run.h"
#include "domain/RunApplication.h"
#include "store/DataModuleKelvoADO.h"
#include "store/DirectStatements.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Stream = u"focus_stream"_s;

// TOXSWA reads dates in the form the record sets store them.
QString DateText(const QDate& date) {
    return date.toString(u"yyyy-MM-ddT00:00:00"_s);
}

// The rows the runs write into the four TOXSWA tables and the Runs table.
struct TBatch {
    QVector<QVariantList> parameters;
    QVector<QVariantList> schemes;
    QVector<QVariantList> applications;
    QVector<QVariantList> runSchemes;

    void Add(const TRun& run, TExportLookups& lookups) {
        QDate start;
        QDate end;
        run.SimulationPeriod(start, end);
        parameters.append({run.RunID, DateText(start), DateText(end),
                           run.IsRunoff() ? run.PRZMOutputFileName() : run.MacroOutputFileName()});

        const int scheme = run.ApplicationSchemeNumber();
        const bool stream = run.WaterbodyCode == Stream;
        const bool infiltration = run.LocationCode == u"R2"_s || run.LocationCode == u"R3"_s;
        const int endDistance = run.WaterbodyCode == u"focus_pond"_s ? 30 : 100;
        schemes.append({scheme, u"AppScheme_"_s + run.RunID, endDistance, endDistance,
                        stream ? QVariant(0.2) : QVariant(), stream ? QVariant(1) : QVariant(),
                        infiltration ? QVariant(0.03) : QVariant()});
        for (int i = 1; i <= run.NumberOfApps; ++i) {
            const TRunApplication* application = run.GetApplication(i);
            if (!application) break;
            // Metabolites do not drift.
            double percOfRate = 0;
            if (!run.IsMetabolite()) {
                double massLoading = 0;
                lookups.DriftLoading(run, i, percOfRate, massLoading);
                if (stream) percOfRate *= 1.2;
            }
            applications.append({scheme, i, application->Rate, application->CAM, application->Depi,
                                 application->Perc, percOfRate, percOfRate * application->Rate});
        }
        runSchemes.append({scheme, run.RunID});
    }

    // The runs point to no scheme while their schemes are rewritten; inside the transaction nobody sees
    // that but a failure, which leaves them so. Answers the number of runs whose scheme changed.
    int Write(TConnection& db) const {
        if (schemes.isEmpty()) return 0;
        // A run's parameters are edited when they exist, else added.
        Each(db,
             u"INSERT INTO SimulationParameters (RunID, StartDate, EndDate, LatEntryFile, opLatEntryModel, "
             u"nrOfHydrologyCurves, ThicknessSedimentOutput) VALUES (?, ?, ?, ?, 2, 1, 0.05) "
             u"ON CONFLICT (RunID) DO UPDATE SET StartDate = excluded.StartDate, EndDate = excluded.EndDate, "
             u"opLatEntryModel = 2, nrOfHydrologyCurves = 1, LatEntryFile = excluded.LatEntryFile, "
             u"ThicknessSedimentOutput = 0.05"_s,
             parameters);
        try {
            // Deleting a scheme deletes its applications with it.
            TDirectStatement deletion(db, u"DELETE FROM ApplicationSchemes WHERE ApplicationSchemeID = ?"_s);
            for (const QVariantList& scheme : schemes)
                deletion.Run({scheme[0]});
            Each(db,
                 u"INSERT INTO ApplicationSchemes (ApplicationSchemeID, Name, EndDistanceDrift, "
                 u"EndDistanceLatEntry, RatioUpstreamBound, opInputUpstreamBound, RatioInfiltration, Locked, "
                 u"ThicknessSedEroAdded) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0.01)"_s,
                 schemes);
            Each(db,
                 u"INSERT INTO ToxswaApplications (SchemeID, ApplicationNr, Rate, CAM, Depi, Perc, "
                 u"PercOfRate, "
                 u"DriftDeposition, SprayDrift) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"_s,
                 applications);
        } catch (...) {
            try {
                SetSchemes(db, true);
            } catch (...) {
                // the first error is the one the user sees
            }
            throw;
        }
        return SetSchemes(db, false);
    }

    // Answers the number of runs whose scheme changed.
    int SetSchemes(TConnection& db, bool none) const {
        TDirectStatement update(
            db, u"UPDATE Runs SET ApplicationSchemeID = ?1 WHERE RunID = ?2 AND ApplicationSchemeID IS NOT ?1"_s);
        int changed = 0;
        for (const QVariantList& runScheme : runSchemes)
            changed += update.Run({none ? QVariant(0) : runScheme[0], runScheme[1]});
        return changed;
    }

    // The statement run once for each row.
    static void Each(TConnection& db, const QString& sql, const QVector<QVariantList>& rows) {
        TDirectStatement statement(db, sql);
        for (const QVariantList& row : rows)
            statement.Run(row);
    }
};

} // namespace

// The map and the application schemes change together: a process killed between them leaves both old.
int TProject::PrepareToxswa() {
    TExportLookups lookups;
    return PrepareToxswa(lookups);
}

int TProject::PrepareToxswa(TExportLookups& lookups) {
    TExportTransaction transaction(dmKelvoADO->dbKelvoADO);
    RegisterToxswaMap();
    const int changed = PrepareToxswaRuns(lookups);
    transaction.Commit();
    return changed;
}

int TProject::PrepareToxswaRuns(TExportLookups& lookups) {
    TProjectProgress progress(u"Preparing database for TOXSWA"_s, Runs->Count());
    TExportTransaction transaction(dmKelvoADO->dbKelvoADO);
    progress.Start();
    TBatch batch;
    for (const TRun* run : Runs->Items<TRun>()) {
        progress.Step();
        batch.Add(*run, lookups);
    }
    const int changed = batch.Write(dmKelvoADO->dbKelvoADO);
    transaction.Commit();
    return changed;
}

void TProject::WriteApplicationScheme(const TRun& run) {
    TExportLookups lookups;
    TBatch batch;
    batch.Add(run, lookups);
    batch.Write(dmKelvoADO->dbKelvoADO);
}

#pragma once

#include "steps12/ApplicationPattern.h"
#include "steps12/InputChecks.h"
#include "steps12/ReferenceTables.h"
#include "steps12/Steps12Calculation.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TConnection;
class TdmKelvoADO;

// Steps 1-2 of a parent of the library and the metabolites of its scheme for one use, computed from the
// library's values and the scenario database's tables.
struct TSteps12Computed {
    QString Substance; // the parent's code as the library spells it
    TSteps12Tables Tables;
    TCheckedPattern Checked; // its crop points into Tables
    TSteps12Result Result;
};
// Raises EKelvoError naming the first missing or refused value.
TSteps12Computed ComputeSteps12(TdmKelvoADO& dm, const QString& code, const TSteps12Pattern& pattern);

// A stored assessment: its name and the inputs of its use; its results are computed each time.
struct TSteps12Assessment {
    QString Name;
    QString Substance;
    int CropAppType = 0; // the row of the Steps 1-2 crop table
    double Rate = 0;
    int Applications = 1;
    std::optional<double> Interval;
    TCropCover Cover = TCropCover::NoInterception;
    QStringList RegionSeasons;
};

// The longest name an assessment takes (its column's width).
inline constexpr int MaxSteps12AssessmentName = 40;

// Stores the use under the name after computing it, so only what computes is kept; refuses an empty or too
// long name and one in use in any letter case.
void SaveSteps12Assessment(TdmKelvoADO& dm, const QString& name, const QString& code,
                           const TSteps12Pattern& pattern);
// Every stored assessment by name; the one of the name, raising when there is none.
QVector<TSteps12Assessment> Steps12Assessments(TConnection& db);
TSteps12Assessment Steps12Assessment(TConnection& db, const QString& name);
// Removes the assessment of the name, raising when there is none.
void DeleteSteps12Assessment(TConnection& db, const QString& name);
// The use an assessment stores, as a pattern for ComputeSteps12.
TSteps12Pattern PatternOf(const TSteps12Assessment& assessment, const TSteps12Tables& tables);
// The name of the crop of the Steps 1-2 table's row, raising for a row the table lacks.
QString Steps12CropName(const TSteps12Tables& tables, int appType);

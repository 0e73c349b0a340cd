#pragma once

#include "steps12/ReferenceTables.h"

#include <QString>

class TConnection;

// Reads the Steps 1-2 tables from a folder holding constants.csv, crops.csv, drift.csv, interception.csv,
// runoff_drainage.csv and output_times.csv (UTF-8, comma-separated, a header row). Every number is read as a
// file holds it (a decimal point). Raises EKelvoError naming the file, its line and the value on a missing
// file, a header other than expected, a value that is not a number, a crop without all its drift and
// interception figures, a missing region/season or constant, or output days that do not rise from day 0.
TSteps12Tables ReadSteps12Tables(const QString& folder);

// The same tables from an open scenario database, which holds each file in a table (Steps12Constants,
// Steps12Crops, Steps12Drift, Steps12Interception, Steps12RunoffDrainage, Steps12OutputTimes), refused by the
// same checks, naming the table and row.
TSteps12Tables LoadSteps12Tables(TConnection& connection);

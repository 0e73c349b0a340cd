#pragma once

#include "steps12/ReferenceTables.h"

#include <QString>

// Reads the Steps 1-2 tables from a folder holding constants.csv, crops.csv, drift.csv, interception.csv,
// runoff_drainage.csv and output_times.csv (UTF-8, comma-separated, a header row). Every number is read as a
// file holds it (a decimal point). Raises EKelvoError naming the file, its line and the value on a missing
// file, a header other than expected, a value that is not a number, a crop without all its drift and
// interception figures, a missing region/season or constant, or output days that do not rise from day 0.
TSteps12Tables ReadSteps12Tables(const QString& folder);

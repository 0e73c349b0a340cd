#pragma once

#include <QString>

class TConnection;

// Takes the scenario database file back to schema version 5: without the Steps 1-2 reference tables, the
// substances' Steps 1-2 values and the stored assessments, which version 6 added.
void MakeSchema5(const QString& databaseFile);

// Loads the CSV files of a data source folder (reference/ or examples/) into the tables an older schema
// has: a file of a table added since is left out, as that Kelvo did not deliver it.
void LoadDeliveredCsvFiles(TConnection& connection, const QString& folder);

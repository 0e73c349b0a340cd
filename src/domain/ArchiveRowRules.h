#pragma once

#include "domain/ArchiveRows.h"

class TdmKelvoADO;

// Checks the rows a restore is about to write, their keys already the installation's, by the rules that hold
// when their values are typed: no number that is not finite anywhere; each value of a column the type,
// range and length of its field (the runs editor's fields for Runs and Applications, the schema's for the
// other tables); a run's crop grown at its scenario, its water body, method, number of applications (1 to
// 8, as many Applications rows numbered 1 on), application window and Step 4 mitigation; an application's
// chemical application method one of its run's method. Raises EKelvoError
// "<source>: table Runs, row 2, field Rate, value "-1": <the rule's message>" at the first value refused.
void CheckArchiveRows(TdmKelvoADO& dm, const QVector<TTableData>& tables, const QString& source);

#include "store/DataModuleKelvoADO.h"

#include "drift/RegressionParameters.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Aerial application (Ganzelmeier code 7) has one regression, for one application.
constexpr int AerialGanzelmeierCode = 7;

} // namespace

// Asked for every drift loading of an export: the query's text run as a prepared statement, without
// loading the query's record set.
TRegressionParameters TdmKelvoADO::GetRegressionParameters(int ganzelmeierCode, int numberOfApps) {
    if (ganzelmeierCode == AerialGanzelmeierCode) numberOfApps = 1;
    const TSqlResult found = dbKelvoADO.Select(qryRegParams.sqlText(), {ganzelmeierCode, numberOfApps});
    TRegressionParameters parameters;
    if (!found.rows.isEmpty()) {
        // A..D and the hinge distance are the third to seventh columns.
        const TSqlRow& row = found.rows[0];
        parameters.A = row[2].toDouble();
        parameters.B = row[3].toDouble();
        parameters.C = row[4].toDouble();
        parameters.D = row[5].toDouble();
        parameters.Hinge = static_cast<float>(row[6].toDouble());
    }
    return parameters;
}

int TdmKelvoADO::GetDriftPercentile(int numberOfApps) {
    qryDrift.close();
    qryDrift.setParam(0, numberOfApps);
    qryDrift.open();
    const int percentile = qryDrift.isEmpty() ? 0 : qryDrift.field(0).asInteger();
    qryDrift.close();
    return percentile;
}

QStringList TdmKelvoADO::GetMitigationDistances() {
    QStringList distances;
    tblMitigation.open();
    for (tblMitigation.first(); !tblMitigation.eof(); tblMitigation.next())
        distances << tblMitigation.field(1).asString();
    tblMitigation.close();
    return distances;
}

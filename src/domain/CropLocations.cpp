/*
 * Loads every crop and location pair from CropsxLocations in one query into a set, so each Grown
 * call is a lookup in memory.
 */
#include "domain/CropLocations.h"

#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

TCropLocations::TCropLocations(TdmKelvoADO& dm) {
    for (const TSqlRow& row :
         dm.dbKelvoADO.Select(u"SELECT DISTINCT CropCode, LocationCode FROM CropsxLocations"_s).rows)
        m_grown.insert({row[0].toString(), row[1].toString()});
}

bool TCropLocations::Grown(const QString& cropCode, const QString& locationCode) const {
    return m_grown.contains({cropCode, locationCode});
}

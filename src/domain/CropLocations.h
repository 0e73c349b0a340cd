#pragma once

#include <QSet>
#include <QString>

class TdmKelvoADO;

// The scenarios at which each crop is grown, read in one question for a check of many runs.
class TCropLocations {
public:
    explicit TCropLocations(TdmKelvoADO& dm);
    bool Grown(const QString& cropCode, const QString& locationCode) const;

private:
    QSet<std::pair<QString, QString>> m_grown;
};

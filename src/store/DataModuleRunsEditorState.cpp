#include "store/DataModuleKelvoADO.h"

#include <QCryptographicHash>

using namespace Qt::Literals::StringLiterals;

// The runs editor's state: a digest of every row of the project's runs, their applications and the
// substance's default patterns, so that the editor can tell whether anything changed since it opened.
QByteArray TdmKelvoADO::RunsEditorState() {
    if (!qryProjects.active() || qryProjects.isEmpty()) return {};
    const QVariant project = qryProjects.fieldByName(u"ProjectID"_s).value();
    const std::pair<QString, QVariant> parts[] = {
        {u"SELECT * FROM Runs WHERE ProjectID = ? ORDER BY RunID"_s, project},
        {u"SELECT * FROM Applications WHERE RunID IN (SELECT RunID FROM Runs WHERE ProjectID = ?) "
         u"ORDER BY RunID, ApplicationNr"_s,
         project},
        {u"SELECT * FROM SubstancexCropxLocation WHERE SubstanceCode = ? ORDER BY 1, 2, 3, 4"_s,
         qryProjects.fieldByName(u"SubstanceCode"_s).value()},
    };
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const auto& [sql, key] : parts) {
        for (const TSqlRow& row : dbKelvoADO.Select(sql, {key}).rows) {
            for (const QVariant& value : row)
                digest.addData((value.isNull() ? u"\\N"_s : value.toString()).toUtf8() + '\x1f');
            digest.addData("\x1e");
        }
        digest.addData("\x1d");
    }
    return digest.result();
}

#include "domain/ArchiveRowRules.h"

#include "domain/Crop.h"
#include "domain/WaterBodyType.h"
#include "drift/Mitigation.h"
#include "foundation/Errors.h"
#include "store/DataModuleKelvoADO.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QString Shown(const QVariant& value) {
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

class TRowRules {
public:
    TRowRules(TdmKelvoADO& dm, const QString& source) : m_dm(dm), m_source(source) {}

    void Check(const QVector<TTableData>& tables) {
        for (const TTableData& table : tables)
            for (qsizetype row = 0; row < table.rows.size(); ++row)
                CheckTyped(table, row);
        const TTableData* runs = Find(tables, u"Runs"_s);
        const TTableData* applications = Find(tables, u"Applications"_s);
        if (runs)
            for (qsizetype row = 0; row < runs->rows.size(); ++row)
                CheckRun(*runs, row, applications);
    }

private:
    [[noreturn]] void Fail(const TTableData& table, qsizetype row, const QString& field, const QVariant& value,
                           const QString& why) const {
        throw EKelvoError(u"%1: table %2, row %3, field %4, value \"%5\": %6"_s.arg(m_source, table.name)
                              .arg(row + 1)
                              .arg(field, Shown(value), why));
    }

    static const TTableData* Find(const QVector<TTableData>& tables, const QString& name) {
        for (const TTableData& table : tables)
            if (table.name == name) return &table;
        return nullptr;
    }

    static QVariant Value(const TTableData& table, qsizetype row, const QString& column) {
        return table.rows[row].value(table.columns.indexOf(column));
    }

    // The field a value of the column is typed into: the runs editor's where it has one, else one of the
    // column's declared type and size.
    const TField& FieldOf(const QString& table, const QString& column) {
        TRecordSet* editor = table == u"Runs"_s           ? static_cast<TRecordSet*>(&m_dm.tblRuns)
                             : table == u"Applications"_s ? static_cast<TRecordSet*>(&m_dm.tblApplications)
                                                          : nullptr;
        if (editor)
            if (const TField* field = editor->findField(column)) return *field;
        std::unique_ptr<TQuery>& typed = m_typed[table];
        if (!typed) {
            typed = std::make_unique<TQuery>(&m_dm.dbKelvoADO, u"qryArchiveRows"_s,
                                             QStringList{u"SELECT * FROM \"%1\" WHERE 0"_s.arg(table)});
            typed->open();
        }
        return typed->fieldByName(column);
    }

    void CheckTyped(const TTableData& table, qsizetype row) {
        const QVariantList& values = table.rows[row];
        for (qsizetype i = 0; i < values.size() && i < table.columns.size(); ++i) {
            const QVariant& value = values[i];
            if (value.isNull()) continue;
            if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble()))
                Fail(table, row, table.columns[i], value, u"not a finite number"_s);
            try {
                FieldOf(table.name, table.columns[i]).checked(value);
            } catch (const EKelvoError& e) {
                Fail(table, row, table.columns[i], value, e.Message());
            }
        }
    }

    void CheckRun(const TTableData& runs, qsizetype row, const TTableData* applications) {
        const auto value = [&](const QString& column) { return Value(runs, row, column); };
        const auto fail = [&](const QString& column, const QString& why) { Fail(runs, row, column, value(column), why); };
        const QString runId = value(u"RunID"_s).toString();
        const QString crop = value(u"CropCode"_s).toString();
        const QString location = value(u"LocationCode"_s).toString();
        const QString method = value(u"AppMethod"_s).toString();
        if (!m_dm.LoadCrop(crop)) fail(u"CropCode"_s, u"no such crop"_s);
        const bool grown = !m_dm.OpenCropLocationRows(crop, location).isEmpty();
        m_dm.qryCropLocation.close();
        if (!grown) fail(u"LocationCode"_s, u"the crop %1 is not grown at this scenario"_s.arg(crop));
        if (!m_dm.LoadWaterBodyType(value(u"WaterbodyCode"_s).toString()))
            fail(u"WaterbodyCode"_s, u"no such water body type"_s);
        if (!m_dm.ApplicationMethodList(-1).contains(method)) fail(u"AppMethod"_s, u"no such application method"_s);
        try {
            TdmKelvoADO::CheckNumberOfApps(value(u"NumberOfApps"_s));
        } catch (const EKelvoError& e) {
            fail(u"NumberOfApps"_s, e.Message());
        }
        const int numberOfApps = value(u"NumberOfApps"_s).toInt();
        try {
            m_dm.CheckWindow(numberOfApps, value(u"MinIntervalApps"_s).toInt(), value(u"FirstDayYrApp"_s).toInt(),
                             value(u"LastDayYrApp"_s).toInt(), false);
        } catch (const EKelvoError& e) {
            fail(u"MinIntervalApps"_s, e.Message());
        }
        TMitigation mitigation;
        if (const QVariant buffer = value(u"BufferDistance"_s); !buffer.isNull()) mitigation.Buffer = buffer.toDouble();
        mitigation.Reduction = value(u"DriftReduction"_s).toInt();
        try {
            m_dm.CheckMitigation(runId, crop, value(u"WaterbodyCode"_s).toString(), method, mitigation);
        } catch (const EKelvoError& e) {
            fail(mitigation.Reduction != 0 && !DriftReductions().contains(mitigation.Reduction) ? u"DriftReduction"_s
                                                                                                : u"BufferDistance"_s,
                 e.Message());
        }
        if (!applications) return;
        const QStringList cams = m_dm.CAMsForMethod(method);
        QSet<int> numbers;
        for (qsizetype a = 0; a < applications->rows.size(); ++a) {
            if (Value(*applications, a, u"RunID"_s).toString() != runId) continue;
            const QVariant number = Value(*applications, a, u"ApplicationNr"_s);
            if (number.toInt() < 1 || number.toInt() > numberOfApps || numbers.contains(number.toInt()))
                Fail(*applications, a, u"ApplicationNr"_s, number,
                     u"run %1 has the applications 1 to %2, each once"_s.arg(runId).arg(numberOfApps));
            numbers.insert(number.toInt());
            const QVariant cam = Value(*applications, a, u"CAM"_s);
            if (!cams.isEmpty() && !cams.contains(cam.toString(), Qt::CaseInsensitive))
                Fail(*applications, a, u"CAM"_s, cam,
                     u"not a chemical application method of %1"_s.arg(method));
        }
        if (numbers.size() != numberOfApps)
            fail(u"NumberOfApps"_s, u"the archive holds %1 applications of run %2"_s.arg(numbers.size()).arg(runId));
    }

    TdmKelvoADO& m_dm;
    const QString m_source;
    std::map<QString, std::unique_ptr<TQuery>> m_typed;
};

} // namespace

void CheckArchiveRows(TdmKelvoADO& dm, const QVector<TTableData>& tables, const QString& source) {
    TRowRules(dm, source).Check(tables);
}

/*
 * Checks the rows an archive restore is about to write against the rules that hold when the same
 * values are typed in. CheckArchiveRows makes one TRowRules for the call and runs Check. Check
 * first types every cell of every table into its column's field, then checks each Runs row against
 * lookups on the data module and against that run's Applications rows. Crop, water body, CAM,
 * method-list and scenario lookups, and the per-table typed queries, are cached in the object for
 * that one call. The first refused value throws EKelvoError naming the source, table, 1-based row,
 * field and value.
 */
#include "domain/ArchiveRowRules.h"

#include "domain/Crop.h"
#include "domain/CropLocations.h"
#include "domain/WaterBodyType.h"
#include "drift/Mitigation.h"
#include "foundation/Errors.h"
#include "store/DataModuleKelvoADO.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A double is written in the shortest text that reads back as the same number; any other value is
// written as its own text.
QString Shown(const QVariant& value) {
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

// Each lookup a run's check needs is made once per distinct key: a large project repeats few crops,
// scenarios, water bodies and methods over its many runs.
class TRowRules {
public:
    // The data module is held by reference, so it must outlive this object; CheckArchiveRows only
    // keeps the object for one call.
    TRowRules(TdmKelvoADO& dm, const QString& source) : m_dm(dm), m_source(source) {}

    void Check(const QVector<TTableData>& tables) {
        for (const TTableData& table : tables)
            CheckTyped(table);
        // Tables are found by name. Without a Runs table, only the typed checks run.
        const TTableData* runs = Find(tables, u"Runs"_s);
        const TTableData* applications = Find(tables, u"Applications"_s);
        if (!runs) return;
        // The applications of each run, in the archive's order.
        QHash<QString, QVector<qsizetype>> byRun;
        if (applications) {
            const qsizetype runColumn = applications->columns.indexOf(u"RunID"_s);
            for (qsizetype a = 0; a < applications->rows.size(); ++a)
                byRun[applications->rows[a].value(runColumn).toString()] << a;
        }
        // Column positions are filled in once, before the per-row checks, because CheckRun reads
        // columns by name. An absent column maps to -1, which reads as a null value.
        for (const QString& column : runs->columns)
            m_runColumns.insert(column, runs->columns.indexOf(column));
        for (qsizetype row = 0; row < runs->rows.size(); ++row)
            CheckRun(*runs, row, applications, byRun);
    }

private:
    // The row is reported 1-based, so index 1 shows as "row 2".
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

    // The field a value of the column is typed into: the runs editor's where it has one, else one of the
    // column's declared type and size.
    const TField& FieldOf(const QString& table, const QString& column) {
        // Runs and Applications use the editor's fields, so the editor's own type, range and
        // length rules apply. Columns the editor lacks, and all other tables, fall back to a typed
        // query.
        TRecordSet* editor = table == u"Runs"_s           ? static_cast<TRecordSet*>(&m_dm.tblRuns)
                             : table == u"Applications"_s ? static_cast<TRecordSet*>(&m_dm.tblApplications)
                                                          : nullptr;
        if (editor)
            if (const TField* field = editor->findField(column)) return *field;
        // One query per table, made on first use and then reused. "WHERE 0" returns no rows; only
        // the field definitions are read from it.
        std::unique_ptr<TQuery>& typed = m_typed[table];
        if (!typed) {
            typed = std::make_unique<TQuery>(&m_dm.dbKelvoADO, u"qryArchiveRows"_s,
                                             QStringList{u"SELECT * FROM \"%1\" WHERE 0"_s.arg(table)});
            typed->open();
        }
        return typed->fieldByName(column);
    }

    void CheckTyped(const TTableData& table) {
        // Fields are resolved once per table, not once per row.
        QVector<const TField*> fields;
        for (const QString& column : table.columns)
            fields << &FieldOf(table.name, column);
        for (qsizetype row = 0; row < table.rows.size(); ++row) {
            const QVariantList& values = table.rows[row];
            // The loop stops at whichever is shorter, the values or the fields. ReadProjectRows
            // already makes them equal.
            for (qsizetype i = 0; i < values.size() && i < fields.size(); ++i) {
                const QVariant& value = values[i];
                if (value.isNull()) continue;
                // NaN and infinities are refused before the field gets a chance to see them.
                if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble()))
                    Fail(table, row, table.columns[i], value, u"not a finite number"_s);
                try {
                    // A refusal from the field is thrown again by Fail, which adds the source,
                    // table, row and field to its message.
                    fields[i]->checked(value);
                } catch (const EKelvoError& e) {
                    Fail(table, row, table.columns[i], value, e.Message());
                }
            }
        }
    }

    // A lookup's answer kept by its key.
    template <typename Key, typename Answer, typename Ask>
    static const Answer& Once(std::map<Key, Answer>& answers, const Key& key, Ask ask) {
        // The lookup runs only the first time a key is seen. Because this is a std::map, a
        // returned reference stays valid when later keys are added.
        auto found = answers.find(key);
        if (found == answers.end()) found = answers.emplace(key, ask()).first;
        return found->second;
    }

    void CheckRun(const TTableData& runs, qsizetype row, const TTableData* applications,
                  const QHash<QString, QVector<qsizetype>>& byRun) {
        const auto value = [&](const QString& column) { return runs.rows[row].value(m_runColumns.value(column, -1)); };
        const auto fail = [&](const QString& column, const QString& why) { Fail(runs, row, column, value(column), why); };
        const QString runId = value(u"RunID"_s).toString();
        const QString crop = value(u"CropCode"_s).toString();
        const QString location = value(u"LocationCode"_s).toString();
        const QString water = value(u"WaterbodyCode"_s).toString();
        const QString method = value(u"AppMethod"_s).toString();
        // Each distinct crop code is looked up once. The result "not found" is cached too, so a
        // bad code repeated over many runs costs one lookup.
        if (!Once(m_crops, crop, [&] { return m_dm.LoadCrop(crop) != nullptr; })) fail(u"CropCode"_s, u"no such crop"_s);
        // The crop-location lookup is built on the first run that needs it and is shared by all
        // later runs.
        if (!m_grown) m_grown.emplace(m_dm);
        if (!m_grown->Grown(crop, location)) fail(u"LocationCode"_s, u"the crop %1 is not grown at this scenario"_s.arg(crop));
        if (!Once(m_waters, water, [&] { return m_dm.LoadWaterBodyType(water) != nullptr; }))
            fail(u"WaterbodyCode"_s, u"no such water body type"_s);
        // The method list is loaded once per call and is then searched for each run's method.
        if (!m_methods) m_methods = m_dm.ApplicationMethodList(-1);
        if (!m_methods->contains(method)) fail(u"AppMethod"_s, u"no such application method"_s);
        // The raw value is checked before toInt, so a value that is not a number fails here
        // instead of quietly becoming 0.
        try {
            TdmKelvoADO::CheckNumberOfApps(value(u"NumberOfApps"_s));
        } catch (const EKelvoError& e) {
            fail(u"NumberOfApps"_s, e.Message());
        }
        const int numberOfApps = value(u"NumberOfApps"_s).toInt();
        try {
            // Any window failure is blamed on MinIntervalApps, whichever of the window values
            // caused it.
            m_dm.CheckWindow(numberOfApps, value(u"MinIntervalApps"_s).toInt(), value(u"FirstDayYrApp"_s).toInt(),
                             value(u"LastDayYrApp"_s).toInt(), false);
        } catch (const EKelvoError& e) {
            fail(u"MinIntervalApps"_s, e.Message());
        }
        TMitigation mitigation;
        // A null buffer leaves Buffer unset. A null reduction becomes 0 through toInt.
        if (const QVariant buffer = value(u"BufferDistance"_s); !buffer.isNull()) mitigation.Buffer = buffer.toDouble();
        mitigation.Reduction = value(u"DriftReduction"_s).toInt();
        try {
            m_dm.CheckMitigation(runId, crop, water, method, mitigation);
        } catch (const EKelvoError& e) {
            // The field to blame is chosen from the reduction. Reduction 37, if it is not in
            // DriftReductions(), blames DriftReduction. Reduction 0, or a listed reduction, blames
            // BufferDistance.
            fail(mitigation.Reduction != 0 && !DriftReductions().contains(mitigation.Reduction) ? u"DriftReduction"_s
                                                                                                : u"BufferDistance"_s,
                 e.Message());
        }
        // Without an Applications table, the CAM, numbering and count checks below are all
        // skipped.
        if (!applications) return;
        // An empty CAM list puts no limit on the CAM of an application.
        const QStringList& cams = Once(m_cams, method, [&] { return m_dm.CAMsForMethod(method); });
        const qsizetype numberColumn = applications->columns.indexOf(u"ApplicationNr"_s);
        const qsizetype camColumn = applications->columns.indexOf(u"CAM"_s);
        QSet<int> numbers;
        for (const qsizetype a : byRun.value(runId)) {
            const QVariant number = applications->rows[a].value(numberColumn);
            // Numbers must lie between 1 and NumberOfApps, each once. With NumberOfApps 3 and
            // applications numbered 1, 2, 2, the second 2 fails here.
            if (number.toInt() < 1 || number.toInt() > numberOfApps || numbers.contains(number.toInt()))
                Fail(*applications, a, u"ApplicationNr"_s, number,
                     u"run %1 has the applications 1 to %2, each once"_s.arg(runId).arg(numberOfApps));
            numbers.insert(number.toInt());
            const QVariant cam = applications->rows[a].value(camColumn);
            // The CAM is compared without regard to case.
            if (!cams.isEmpty() && !cams.contains(cam.toString(), Qt::CaseInsensitive))
                Fail(*applications, a, u"CAM"_s, cam,
                     u"not a chemical application method of %1"_s.arg(method));
        }
        // Catches gaps that the range check lets through. With NumberOfApps 3 and applications 1
        // and 3, the set has size 2, so the run fails on NumberOfApps.
        if (numbers.size() != numberOfApps)
            fail(u"NumberOfApps"_s, u"the archive holds %1 applications of run %2"_s.arg(numbers.size()).arg(runId));
    }

    TdmKelvoADO& m_dm;
    const QString m_source;
    // Owns the typed query of each table that is not covered by the editor's fields.
    std::map<QString, std::unique_ptr<TQuery>> m_typed;
    QHash<QString, qsizetype> m_runColumns;
    std::map<QString, bool> m_crops;
    std::optional<TCropLocations> m_grown;
    std::map<QString, bool> m_waters;
    std::optional<QStringList> m_methods;
    std::map<QString, QStringList> m_cams;
};

} // namespace

// The object is temporary, so every cache starts empty on each call.
void CheckArchiveRows(TdmKelvoADO& dm, const QVector<TTableData>& tables, const QString& source) {
    TRowRules(dm, source).Check(tables);
}

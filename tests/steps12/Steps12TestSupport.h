#pragma once

#include "foundation/Errors.h"
#include "steps12/ApplicationPattern.h"
#include "steps12/ReferenceTables.h"
#include "steps12/ReferenceTablesReader.h"
#include "steps12/SubstanceValues.h"

#include <QString>
#include <functional>

// The folder of the shipped Steps 1-2 tables.
inline QString Steps12TablesFolder() {
    return QString::fromUtf8(KELVO_DATA_SOURCE_DIR) + QStringLiteral("/reference/steps12");
}

// The shipped tables, read once.
inline const TSteps12Tables& ShippedTables() {
    static const TSteps12Tables tables = ReadSteps12Tables(Steps12TablesFolder());
    return tables;
}

// The message of the refusal an action raises; empty when it raises none.
inline QString Refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const EKelvoError& e) {
        return e.Message();
    }
    return {};
}

// A value as printed with as many decimals as the printed text has.
inline QString AsPrinted(double value, const QString& printed) {
    const qsizetype point = printed.indexOf(u'.');
    return QString::number(value, 'f', point < 0 ? 0 : static_cast<int>(printed.size() - point - 1));
}

// A parent with every value Steps 1 and 2 need.
inline TSteps12Substance Parent(double koc, double dt50System, double dt50Soil, double dt50Water,
                                double dt50Sediment) {
    return {QStringLiteral("PARENT"), koc, dt50System, dt50Soil, dt50Water, dt50Sediment, 1000.0, 200.0};
}

// A metabolite of half the parent's molar mass.
inline TSteps12Metabolite Metabolite(double maxWaterSediment, double maxSoil) {
    return {{QStringLiteral("MET"), 110.0, 26.0, {}, {}, {}, 1000.0, 100.0}, maxWaterSediment, maxSoil};
}

inline TSteps12Pattern Pattern(double rate, int applications, std::optional<double> interval,
                               const QString& crop, const QString& cover = QStringLiteral("none"),
                               const QStringList& regionSeasons = {}) {
    return {rate, applications, interval, crop, cover, regionSeasons};
}

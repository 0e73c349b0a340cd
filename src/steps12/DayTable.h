#pragma once

#include "steps12/ReferenceTables.h"

#include <QVector>
#include <optional>

// A row of a Steps 1-2 output table: the day counted from the table's start, PECsw and its time-weighted
// average (µg/L), PECsed and its time-weighted average (µg/kg). No average at the start day.
struct TDayRow {
    int Day = 0;
    double PecWater = 0;
    std::optional<double> TwaWater;
    double PecSediment = 0;
    std::optional<double> TwaSediment;
};

// The average over days start .. start + span of daily values by the trapezoid rule: half the first and the
// last, the days between whole, over span.
double TrapezoidAverage(const QVector<double>& daily, int start, int span);

// The table of daily values at the output days counted from start, averages by the trapezoid rule.
QVector<TDayRow> DailyTable(const QVector<TOutputDay>& days, const QVector<double>& dailyWater,
                            const QVector<double>& dailySediment, int start);

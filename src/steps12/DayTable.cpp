/*
 * Turns daily PEC series into output table rows. DailyTable reads each output day at its offset
 * from start and, where the day asks for it, adds trapezoid averages from start to that day.
 */
#include "steps12/DayTable.h"

double TrapezoidAverage(const QVector<double>& daily, int start, int span) {
    double sum = (daily.at(start) + daily.at(start + span)) / 2;
    for (int day = start + 1; day < start + span; ++day)
        sum += daily.at(day);
    return sum / span;
}

QVector<TDayRow> DailyTable(const QVector<TOutputDay>& days, const QVector<double>& dailyWater,
                            const QVector<double>& dailySediment, int start) {
    QVector<TDayRow> table;
    for (const TOutputDay& day : days) {
        TDayRow row;
        row.Day = day.Day;
        row.PecWater = dailyWater.at(start + day.Day);
        row.PecSediment = dailySediment.at(start + day.Day);
        // Day 0 is skipped because TrapezoidAverage divides by its span.
        if (day.TwaReported && day.Day > 0) {
            row.TwaWater = TrapezoidAverage(dailyWater, start, day.Day);
            row.TwaSediment = TrapezoidAverage(dailySediment, start, day.Day);
        }
        table << row;
    }
    return table;
}

#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>

// What every benchmark measures with: wall time, the raw QSqlQuery reads of its baselines, and the
// checks that a baseline did the work it stands for.

using TClock = std::chrono::steady_clock;

// Whether the benchmark runs once on small data (KELVO_BENCH_SMOKE set), as the test run does so that a
// change that breaks a benchmark fails there.
bool BenchSmoke();
// The iterations of a measurement: one in a smoke run.
int BenchIterations(int iterations);
// A size of the data: the smoke size in a smoke run.
int BenchSize(int full, int smoke);

// Ends the benchmark with exit code 1 and the message when the condition fails: a baseline that read or
// wrote less than it claims makes a ratio that means nothing.
void Require(bool condition, const QString& what);

// Seconds since the start.
double Seconds(TClock::time_point start);

// Runs the statement with its parameters and takes every value of every row as text; answers the number
// of characters read, so that nothing is optimised away. A statement that fails ends the benchmark.
qint64 SelectText(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});
// The first column of every row of the statement.
QStringList SelectColumn(QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

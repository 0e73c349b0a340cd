/*
 * Implements the helpers shared by every benchmark. Smoke-run switches are read from
 * KELVO_BENCH_SMOKE, Require ends the process on a failed check, and Seconds measures wall time.
 * Two raw readers sit on Run, which prepares the statement, binds the parameters by position and
 * executes it. Any failure in Run ends the benchmark with the SQL and the driver's error.
 */
#include "BenchTiming.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

QSqlQuery Run(QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery query(db);
    // When prepare fails, the values are still bound, but the short-circuit ok && skips exec, and
    // Require reports the failure.
    bool ok = query.prepare(sql);
    for (const QVariant& p : params)
        query.addBindValue(p);
    ok = ok && query.exec();
    Require(ok, sql + u": "_s + query.lastError().text());
    return query;
}

} // namespace

bool BenchSmoke() {
    return !qEnvironmentVariableIsEmpty("KELVO_BENCH_SMOKE");
}

int BenchIterations(int iterations) {
    return BenchSmoke() ? 1 : iterations;
}

int BenchSize(int full, int smoke) {
    return BenchSmoke() ? smoke : full;
}

void Require(bool condition, const QString& what) {
    if (condition) return;
    std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(what));
    std::fflush(stderr);
    // _Exit ends the process at once, without destructors or atexit handlers, so the stderr flush
    // before it is what gets the message out.
    std::_Exit(1);
}

double Seconds(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

qint64 SelectText(QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery query = Run(db, sql, params);
    qint64 characters = 0;
    while (query.next())
        for (int column = 0; column < query.record().count(); ++column)
            characters += query.value(column).toString().size();
    return characters;
}

QStringList SelectColumn(QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery query = Run(db, sql, params);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

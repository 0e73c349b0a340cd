#include "store/DirectStatements.h"

#include "foundation/Errors.h"
#include "store/Connection.h"

#include <QDateTime>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether Qt's SQLite driver stores the value as NULL: a null variant, and a null text or bytes or an
// invalid date or time inside one.
bool StoredAsNull(const QVariant& value) {
    if (value.isNull()) return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime*>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate*>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime*>(value.constData())->isValid();
    default:
        return false;
    }
}

// Binds as Qt's SQLite driver does: numbers as numbers, a boolean as 0 or 1, bytes as a blob, anything
// else as its text.
int Bind(sqlite3_stmt* statement, int position, const QVariant& value) {
    if (StoredAsNull(value)) return sqlite3_bind_null(statement, position);
    switch (value.typeId()) {
    case QMetaType::Double:
        return sqlite3_bind_double(statement, position, value.toDouble());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, position, value.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(value.constData());
        return sqlite3_bind_text16(statement, position, text->utf16(), int(text->size() * sizeof(QChar)),
                                   SQLITE_STATIC);
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, position, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    }
    }
}

} // namespace

TDirectStatement::TDirectStatement(TConnection& db, const QString& sql) : m_db(db), m_sql(sql) {
    const QVariant handle = db.IsOpen() ? db.Database().driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_connection = *static_cast<sqlite3* const*>(handle.constData());
    if (m_connection &&
        sqlite3_prepare_v2(m_connection, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

TDirectStatement::~TDirectStatement() {
    sqlite3_finalize(m_statement);
}

int TDirectStatement::Run(const QVariantList& params) {
    // A statement SQLite could not prepare (a closed connection, a column the table lacks) fails through
    // the connection with its message.
    if (!m_statement) return m_db.Execute(m_sql, params);
    int result = SQLITE_OK;
    for (qsizetype i = 0; i < params.size() && result == SQLITE_OK; ++i)
        result = Bind(m_statement, int(i + 1), params[i]);
    while (result == SQLITE_OK || result == SQLITE_ROW)
        result = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (result == SQLITE_DONE) return sqlite3_changes(m_connection);
    // A failure that ended the transaction says so: running the statement again would run it outside it.
    if (m_db.InTransaction() && sqlite3_get_autocommit(m_connection))
        throw EKelvoError(
            u"Cannot write %1: %2"_s.arg(m_db.FileName(), QString::fromUtf8(sqlite3_errmsg(m_connection))));
    return m_db.Execute(m_sql, params);
}

void InsertRows(TConnection& db, const QString& table, const QStringList& columns,
                const QVector<QVariantList>& rows) {
    if (rows.isEmpty()) return;
    TDirectStatement insert(
        db, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s),
                                                     QStringList(columns.size(), u"?"_s).join(u", "_s)));
    for (const QVariantList& row : rows)
        insert.Run(row);
}

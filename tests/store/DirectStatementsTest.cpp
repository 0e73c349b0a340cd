#include "store/DirectStatements.h"
#include "foundation/Errors.h"
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QDateTime>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

class DirectStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(u"direct.sqlite"_s);
        db.Create(file);
        for (const QString& table : {u"Bound"_s, u"Direct"_s})
            db.Execute(u"CREATE TABLE %1 (k INTEGER PRIMARY KEY, a, b REAL, c TEXT, d INTEGER)"_s.arg(table));
    }

    // Each stored value with its SQLite type, as text.
    QStringList Stored(const QString& table) {
        QStringList stored;
        for (const TSqlRow& row :
             db.Select(u"SELECT typeof(a), quote(a), typeof(b), quote(b), typeof(c), quote(c), "
                       u"typeof(d), quote(d) FROM %1 ORDER BY k"_s.arg(table))
                 .rows) {
            QStringList cells;
            for (const QVariant& cell : row)
                cells << cell.toString();
            stored << cells.join(u' ');
        }
        return stored;
    }

    QTemporaryDir dir;
    QString file;
    TConnection db;
};

const QStringList Columns{u"k"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s};

// Every kind of value a row can hold is stored by the direct statement exactly as the connection stores
// it: the same SQLite type and the same bits.
TEST_F(DirectStatementsTest, StoresEveryValueAsTheConnectionDoes) {
    const QVector<QVariantList> rows{
        {1, 0.1 + 0.2, 1e-300, u"Grünland, früh"_s, true},
        {2, QVariant(), 12.5, QString(), false},
        {3, 9007199254740993LL, -0.0, u""_s, QVariant()},
        {4, QByteArray("\x00\x01\xff", 3), 1.0 / 3.0, u"'=1+1"_s, 2147483647},
        {5, QDateTime(QDate(2003, 4, 9), QTime(12, 30)), 6.02214076e23, u"x"_s, -5},
        {6, QByteArray(), qQNaN(), QVariant(QDate()), QDateTime()},
    };
    for (const QVariantList& row : rows)
        db.Execute(u"INSERT INTO Bound (k, a, b, c, d) VALUES (?, ?, ?, ?, ?)"_s, row);
    InsertRows(db, u"Direct"_s, Columns, rows);
    EXPECT_EQ(Stored(u"Bound"_s), Stored(u"Direct"_s));
    EXPECT_EQ(rows.size(), Stored(u"Direct"_s).size());

    TDirectStatement update(db, u"UPDATE Direct SET d = ? WHERE k >= ?"_s);
    EXPECT_EQ(3, update.Run({7, 4}));
    EXPECT_EQ(0, update.Run({7, 99}));
}

// A row SQLite refuses raises the connection's own message for it, and the transaction takes back what
// the earlier rows wrote.
TEST_F(DirectStatementsTest, ARefusedRowRaisesTheConnectionsMessage) {
    db.Execute(u"INSERT INTO Bound (k, a) VALUES (1, 'x')"_s);
    QString expected;
    try {
        db.Execute(u"INSERT INTO Bound (k, a, b, c, d) VALUES (?, ?, ?, ?, ?)"_s, {1, 2, 3, 4, 5});
    } catch (const EKelvoError& e) {
        expected = e.Message();
    }
    ASSERT_FALSE(expected.isEmpty());

    db.BeginTrans();
    try {
        InsertRows(db, u"Bound"_s, Columns, {{2, 2, 3, 4, 5}, {1, 2, 3, 4, 5}});
        ADD_FAILURE() << "a row with a key in use was stored";
    } catch (const EKelvoError& e) {
        EXPECT_EQ(expected, e.Message());
    }
    db.RollbackTrans();
    EXPECT_EQ(QStringList{u"text 'x' null NULL null NULL null NULL"_s}, Stored(u"Bound"_s));

    // A statement SQLite cannot prepare is refused by the connection too.
    EXPECT_THROW(InsertRows(db, u"Bound"_s, {u"k"_s, u"nosuchcolumn"_s}, {{9, 9}}), EKelvoError);
}

} // namespace

/*
 * Tests the substance exchange path. Text goes through ReadSubstanceFile into ImportSubstances,
 * which writes Substances and the Macro, PRZM and Steps12 tables, and ExportSubstances writes them
 * back out as CSV or JSON. UserRows turns every unlocked stored row into exact, typed text, so a
 * round trip can be judged row by row and a refused import shown to change nothing. The Refusal
 * helper runs an import that must throw EKelvoError and returns its message. Tests compare message
 * prefixes, single values read with Stored, exported bytes and the model input files.
 */
#include "domain/SubstanceEditing.h"
#include "domain/SubstanceExchangeFormat.h"
#include "domain/SubstanceImport.h"
#include "export/DataModuleMacroADO.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "store/DataModuleKelvoADO.h"
#include "store/Locate.h"
#include "support/DataModuleTest.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// A parent with two metabolites (scheme 3), as a scientist's spreadsheet lists them: only Kom (Koc
// follows), fext (fextrc follows), q10fac (iqfac follows).
const QString Library =
    u"# kelvo-substances version 1\n"
    "SubstanceCode,IsParent,Name,MolMass,MolEntVap,SlbWatRef,TemRefSlb,MolEntSlb,CofDifAirRef,Kom,ExpFre,"
    "DT50WatRef,TemRefTraWat,DT50SedRef,TemRefTraSed,MolEntTra,MetSubCode1,MetSubCode2,Comment,vap,VpTemp,"
    "diffusion,fstar,fext,halflife,tref,candeg,tresp,fconvert,icombo3,dtr121a,dtr131a,q10fac\n"
    "PA,1,Parent A,300.5,95000,12.5,20,27000,0.43,100,0.9,10,20,20,20,54000,MA,MB,\"sorbs, slowly\",1e-05,20,"
    "4.3e-05,0.5,0.05,30,20,10,0.079,,3,0.3,0.2,2.2\n"
    "MA,0,Metabolite A,200,95000,100,20,27000,0.43,20,0.9,5,20,5,20,54000,,,,2e-06,20,4.3e-05,0.5,,15,20,10,"
    "0.079,0.199667221297837,,,,0\n"
    "MB,0,Metabolite B,150.25,95000,50,20,27000,0.43,30,0.9,7,20,7,20,54000,,,,3e-07,20,4.3e-05,0.5,,12,20,"
    "10,0.079,0.1,,,,2.2\n"_s;

// Every stored row of the user's substances (the locked ones are the installation's), in code order:
// each value with its type, exact to the last bit.
QStringList UserRows(TdmKelvoADO& dm) {
    QStringList rows;
    // Only these four tables are compared. Rows are joined to Substances to drop locked ones and
    // ordered by code, so the same library always yields the same list.
    for (const QString& table : {u"Substances"_s, u"Substance_Macro"_s, u"Substance_PRZM"_s, u"Substance_Steps12"_s})
        for (const TSqlRow& row :
             dm.dbKelvoADO
                 .Select(u"SELECT t.* FROM %1 t JOIN Substances s USING (SubstanceCode) WHERE NOT "
                         u"COALESCE(s.Locked, 0) ORDER BY SubstanceCode"_s.arg(table))
                 .rows) {
            QStringList values;
            // Each value is rendered as its Qt type name and its value, with doubles at 17
            // significant digits, enough to tell any two distinct doubles apart; 0.1 + 0.2 shows
            // as 0.30000000000000004. A change of stored type also shows as a difference.
            for (const QVariant& value : row)
                values << (value.isNull() ? u"NULL"_s
                                          : QString::fromLatin1(value.metaType().name()) + u':' +
                                                (value.typeId() == QMetaType::Double
                                                     ? QString::number(value.toDouble(), 'g', 17)
                                                     : value.toString()));
            // Each entry starts with its table name, so one table's rows can be filtered out, as
            // the Steps12 test does.
            rows << table + u": "_s + values.join(u'|');
        }
    return rows;
}

int SubstanceCount(TdmKelvoADO& dm) {
    // This counts all substances, locked ones included.
    return dm.dbKelvoADO.Select(u"SELECT COUNT(*) FROM Substances"_s).rows[0][0].toInt();
}

class SubstanceExchangeTest : public TDataModuleTest {
protected:
    // The text is encoded as UTF-8 before reading. The name is what messages begin with.
    TSubstanceImportResult Import(const QString& text, TSubstanceImportOptions options = {},
                                  const QString& name = u"lib.csv"_s) {
        return ImportSubstances(*dm, ReadSubstanceFile(text.toUtf8(), name), options);
    }
    // The message the import refuses with; the library is unchanged.
    QString Refusal(const QString& text, TSubstanceImportOptions options = {}, const QString& name = u"lib.csv"_s) {
        // The snapshots are taken before the import, so any write made before the throw shows as a
        // difference.
        const QStringList before = UserRows(*dm);
        const int count = SubstanceCount(*dm);
        QString message;
        // Only EKelvoError is caught. If the import succeeds, the message stays empty, which fails
        // every caller's startsWith check against a non-empty expected message.
        try {
            Import(text, options, name);
        } catch (const EKelvoError& e) {
            message = e.Message();
        }
        // The message goes into the failure output, so a changed library also shows why the import
        // refused.
        EXPECT_EQ(before, UserRows(*dm)) << message.toStdString();
        EXPECT_EQ(count, SubstanceCount(*dm)) << message.toStdString();
        return message;
    }
    // Locked rows survive, so the installation's examples remain for the tests that export them.
    void DeleteUserSubstances() { dm->dbKelvoADO.Execute(u"DELETE FROM Substances WHERE NOT COALESCE(Locked, 0)"_s); }
    // The column and table names are pasted into the SQL, while the code is bound as a parameter.
    // With no matching row, value(0) on the empty list yields a default QVariant, which is null.
    // Tests use this, with SubstanceCode as the column, to check that a row does not exist.
    QVariant Stored(const QString& table, const QString& code, const QString& column) {
        return dm->dbKelvoADO
            .Select(u"SELECT %1 FROM %2 WHERE SubstanceCode = ?"_s.arg(column, table), {code})
            .rows.value(0)
            .value(0);
    }
};

TEST_F(SubstanceExchangeTest, RoundTripInBothFormatsGivesTheSameFileAndRows) {
    // Added codes are listed in file order.
    const TSubstanceImportResult result = Import(Library);
    EXPECT_EQ((QStringList{u"PA"_s, u"MA"_s, u"MB"_s}), result.added);
    // The coupled values followed as when typed.
    EXPECT_DOUBLE_EQ(100 * KomKocFactor, Stored(u"Substance_Macro"_s, u"PA"_s, u"Koc"_s).toDouble());
    EXPECT_DOUBLE_EQ(100 * KomKocFactor, Stored(u"Substances"_s, u"PA"_s, u"KocSed"_s).toDouble());
    // fext 0.05 gives fextrc 0.5, ten times as much, and MA's q10fac of 0 gives iqfac 0.
    EXPECT_DOUBLE_EQ(0.5, Stored(u"Substance_PRZM"_s, u"PA"_s, u"fextrc"_s).toDouble());
    EXPECT_EQ(0, Stored(u"Substance_PRZM"_s, u"MA"_s, u"iqfac"_s).toInt());
    // The quoted comma stays inside the comment instead of splitting the row.
    EXPECT_EQ(u"sorbs, slowly"_s, Stored(u"Substances"_s, u"PA"_s, u"Comment"_s).toString());
    EXPECT_EQ(u"MB"_s, Stored(u"Substances"_s, u"PA"_s, u"MetSubCode2"_s).toString());
    EXPECT_DOUBLE_EQ(0.2, Stored(u"Substance_PRZM"_s, u"PA"_s, u"dtr131a"_s).toDouble());
    // Both format round trips are compared against this snapshot.
    const QStringList rows = UserRows(*dm);

    for (const TSubstanceFileFormat format : {TSubstanceFileFormat::Csv, TSubstanceFileFormat::Json}) {
        // An empty code list exports every substance, the locked examples too, as the skipped list
        // below shows.
        const QByteArray exported = ExportSubstances(*dm, {}, format);
        DeleteUserSubstances();
        ASSERT_TRUE(UserRows(*dm).isEmpty());
        // With Skip, the locked examples already in the library are passed over instead of
        // refused.
        const TSubstanceImportResult again = ImportSubstances(
            *dm, ReadSubstanceFile(exported, u"export"_s), {TExistingSubstance::Skip, false});
        // The locked example substances are in the file and in the library: passed over.
        EXPECT_EQ((QStringList{u"EXAMPLE_M1"_s, u"EXAMPLE_P"_s}), again.skipped);
        const QStringList after = UserRows(*dm);
        EXPECT_EQ(rows.size(), after.size());
        // Comparing up to the shorter list reports each differing row, while the size check
        // catches a missing or extra one.
        for (qsizetype i = 0; i < std::min(rows.size(), after.size()); ++i)
            EXPECT_EQ(rows[i], after[i]) << int(format);
        // A second export must give the same bytes, so the output does not depend on how the rows
        // got there.
        EXPECT_EQ(exported, ExportSubstances(*dm, {}, format)) << int(format);
    }
    // Numbers in the shortest text that reads back to the same double, in the C locale.
    const QString csv = QString::fromUtf8(ExportSubstances(*dm, {u"MA"_s}, TSubstanceFileFormat::Csv));
    EXPECT_TRUE(csv.startsWith(u"# kelvo-substances version 1\nSubstanceCode,IsParent,Name,MolMass,"_s)) << csv.toStdString();
    // MA's fconvert was given as 0.199667221297837 and comes back as that same text.
    EXPECT_TRUE(csv.contains(u",0.199667221297837,"_s)) << csv.toStdString();
    const QString json = QString::fromUtf8(ExportSubstances(*dm, {u"PA"_s}, TSubstanceFileFormat::Json));
    EXPECT_TRUE(json.contains(u"\"format\": \"kelvo-substances\""_s) && json.contains(u"\"version\": 1"_s));
    EXPECT_TRUE(json.contains(u"\"MolMass\": 300.5"_s) && json.contains(u"\"Koc\": 172.4"_s)) << json.toStdString();
}

TEST_F(SubstanceExchangeTest, SpreadsheetCsvWithSemicolonsDecimalCommasAndByteOrderMark) {
    QString spreadsheet = Library;
    // The spreadsheet's way: ";" between cells, "," in numbers, quotes only where a cell needs them.
    spreadsheet.replace(u","_s, u";"_s).replace(u"\"sorbs; slowly\""_s, u"sorbs, slowly"_s);
    static const QRegularExpression point(u"(\\d)\\.(\\d)"_s);
    // Only a dot between two digits becomes a comma, so 300.5 turns into 300,5 while 1e-05 and the
    // version line stay as they are.
    spreadsheet.replace(point, u"\\1,\\2"_s);
    // A byte order mark must not end up in the first column name.
    Import(u"\uFEFF"_s + spreadsheet);
    const QStringList fromSpreadsheet = UserRows(*dm);
    DeleteUserSubstances();
    Import(Library);
    // Both readings must store identical rows.
    EXPECT_EQ(UserRows(*dm), fromSpreadsheet);

    // A row that does not fit says what was detected.
    DeleteUserSubstances();
    // The header has three columns and the row four, since 1,5 is one decimal-comma number and 7
    // is an extra cell.
    const QString message = Refusal(u"SubstanceCode;Name;MolMass\nX1;x;1,5;7\n"_s);
    EXPECT_EQ(u"lib.csv, line 2: 4 values where the header has 3 (read as semicolon separated, decimal comma)"_s,
              message);
    // In a file read as semicolon separated with decimal comma, a point in a number is refused.
    EXPECT_EQ(u"lib.csv, line 2, field MolMass, value \"250.5\": not a number (read as semicolon separated, "
              u"decimal comma: a decimal comma is expected)"_s,
              Refusal(u"SubstanceCode;MolMass\nX1;250.5\n"_s));
}

// Each refusal names the file, the line or path, the field and the value, and nothing is written.
TEST_F(SubstanceExchangeTest, RefusalsNameFilePlaceFieldAndValue) {
    Import(Library);
    struct TCase {
        const char* name;
        QString text;
        QString message;
        TSubstanceImportOptions options = {};
    };
    // good is a valid parent N1 with metabolite MF and scheme 2, and each case changes one piece
    // of it.
    const QString header = u"SubstanceCode,IsParent,Name,MolMass,SlbWatRef,DT50WatRef,DT50SedRef,vap,halflife,Kom,Koc,fext,"
                           u"fextrc,MetSubCode1,icombo3,dtr121a,fconvert\n"_s;
    const QString good = u"N1,1,New,250,1,10,10,1e-5,20,100,172.4,0.05,0.5,MF,2,0.5,"_s;
    const QString metabolite = u"MF,0,Free,100,1,10,10,1e-5,20,30,51.72,,,,,,0.2\n"_s;
    // QString::replace changes every occurrence, but each from string here occurs once in good.
    // Only good is changed, never the header or the metabolite row, which follows so that MF
    // exists in the file.
    const auto row = [&](const QString& from, const QString& to) {
        return header + QString(good).replace(from, to) + u'\n' + metabolite;
    };
    const TCase cases[] = {
        {"out of range", row(u",250,"_s, u",5,"_s),
         u"lib.csv, line 2, field MolMass, value \"5\": "_s},
        {"not a number", row(u",250,"_s, u",heavy,"_s),
         u"lib.csv, line 2, field MolMass, value \"heavy\": not a number (read as comma separated, decimal point)"_s},
        {"Kom and Koc disagree", row(u",172.4,"_s, u",180,"_s),
         u"lib.csv, line 2, field Koc, value \"180\": Koc is Kom x 1.724 (172.4)"_s},
        {"wash-off disagrees", row(u",0.5,MF"_s, u",0.4,MF"_s),
         u"lib.csv, line 2, field fextrc, value \"0.4\": fextrc is fext x 10 (0.5)"_s},
        {"fraction above 1", row(u",MF,2,0.5"_s, u",MF,2,1.5"_s),
         u"lib.csv, line 2, field dtr121a, value \"1.5\": Invalid fraction. Enter a number between 0 and 1."_s},
        {"fraction missing", row(u",MF,2,0.5"_s, u",MF,2,"_s),
         u"lib.csv, line 2, field dtr121a, value \"\": First enter a fraction."_s},
        {"metabolite nowhere", row(u",MF,"_s, u",NOWHERE,"_s),
         u"lib.csv, line 2, field MetSubCode1, value \"NOWHERE\": the metabolite NOWHERE is neither in the file nor "
         u"in the library"_s},
        {"metabolite of another parent", row(u",MF,"_s, u",MA,"_s),
         u"lib.csv, line 2, field MetSubCode1, value \"MA\": MA cannot be a metabolite of N1"_s},
        {"heavier metabolite", row(u",250,"_s, u",50,"_s),
         u"lib.csv, line 2, field MetSubCode1, value \"MF\": Molecular Mass of metabolite > parent."_s},
        {"scheme without metabolite", row(u",MF,2,"_s, u",,2,"_s),
         u"lib.csv, line 2, field MetSubCode1, value \"\": Select a metabolite."_s},
        {"code with a bad character", row(u"N1,"_s, u"N\u20AC,"_s), u"lib.csv, line 2, field SubstanceCode, value \"N\u20AC\": "_s},
        {"code twice", row(u"X"_s, u"X"_s) + good + u'\n', u"lib.csv, line 4, field SubstanceCode, value \"N1\": the file holds this code twice"_s},
        {"existing code", row(u"N1,"_s, u"PA,"_s),
         u"lib.csv, line 2, field SubstanceCode, value \"PA\": the library has a substance PA already: replace, skip "
         u"or rename it"_s},
        {"locked substance replaced", row(u"N1,"_s, u"EXAMPLE_P,"_s),
         u"lib.csv, line 2, field SubstanceCode, value \"EXAMPLE_P\": Record is locked because it is a FOCUS "
         u"predefined record"_s,
         {TExistingSubstance::Replace, false}},
        {"required value missing", row(u",1e-5,"_s, u",,"_s), u"lib.csv, line 2: Saturated vapour pressure is required."_s},
        {"unknown field", u"SubstanceCode,Colour\nN1,red\n"_s, u"lib.csv: unknown field Colour"_s},
        {"unclosed quote", header + u"N1,1,\"New\n"_s, u"lib.csv, line 2: unclosed quote"_s},
        {"json path", u"{\"format\": \"kelvo-substances\", \"version\": 1, \"substances\": [{\"SubstanceCode\": \"J1\", "
                      u"\"MolMass\": \"x\"}]}"_s,
         u"lib.json, $.substances[0].MolMass, value \"x\": not a number (read as JSON)"_s},
        {"json newer version", u"{\"format\": \"kelvo-substances\", \"version\": 2, \"substances\": []}"_s,
         u"lib.json, $.version: version 2 is not one this Kelvo reads (1)"_s},
    };
    for (const TCase& c : cases) {
        // Text starting with '{' is named lib.json, so its messages begin with that name.
        const bool json = c.text.startsWith(u'{');
        const QString message = Refusal(c.text, c.options, json ? u"lib.json"_s : u"lib.csv"_s);
        EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << message.toStdString();
    }
    // The good row itself is taken.
    EXPECT_EQ((QStringList{u"N1"_s, u"MF"_s}), Import(row({}, {})).added);
}

TEST_F(SubstanceExchangeTest, ExistingCodesAreReplacedSkippedOrRenamed) {
    // The library is imported first, so every later import meets existing codes.
    Import(Library);
    QString changed = Library;
    changed.replace(u"Parent A"_s, u"Parent A2"_s);
    // Under Skip the stored data stays as it was.
    const TSubstanceImportResult skipped = Import(changed, {TExistingSubstance::Skip, false});
    EXPECT_EQ((QStringList{u"PA"_s, u"MA"_s, u"MB"_s}), skipped.skipped);
    EXPECT_EQ(u"Parent A"_s, Stored(u"Substances"_s, u"PA"_s, u"Name"_s).toString());

    const TSubstanceImportResult replaced = Import(changed, {TExistingSubstance::Replace, false});
    EXPECT_EQ((QStringList{u"PA"_s, u"MA"_s, u"MB"_s}), replaced.replaced);
    EXPECT_EQ(u"Parent A2"_s, Stored(u"Substances"_s, u"PA"_s, u"Name"_s).toString());

    // Renamed, the parent links to its renamed metabolites.
    const TSubstanceImportResult renamed = Import(changed, {TExistingSubstance::Rename, false});
    // Rename prefixes c2_ and rewrites the parent's metabolite references to the renamed codes.
    EXPECT_EQ((QStringList{u"c2_PA"_s, u"c2_MA"_s, u"c2_MB"_s}), renamed.added);
    EXPECT_EQ(u"c2_MA"_s, Stored(u"Substances"_s, u"c2_PA"_s, u"MetSubCode1"_s).toString());
    EXPECT_EQ(u"c2_MB"_s, Stored(u"Substances"_s, u"c2_PA"_s, u"MetSubCode2"_s).toString());
    // A second rename finds c2_PA taken and uses c3_. codeOf maps a file code to the code it was
    // stored under.
    EXPECT_EQ(u"c3_PA"_s, Import(changed, {TExistingSubstance::Rename, false}).codeOf(u"PA"_s));

    // An identical substance is taken as it is; a different one is refused.
    EXPECT_EQ(QStringList{u"PA"_s}.size(), Import(QString::fromUtf8(ExportSubstances(*dm, {u"PA"_s},
                                                                                    TSubstanceFileFormat::Csv)),
                                                  {TExistingSubstance::Refuse, true})
                                               .reused.size());
}

// A FOCUS example, locked in the installation, comes in as an unlocked copy; the lock does not make two
// substances different.
TEST_F(SubstanceExchangeTest, ImportedSubstancesAreNeverLocked) {
    // Unless the example is locked in the installation, the test proves nothing about locks.
    ASSERT_TRUE(Stored(u"Substances"_s, u"EXAMPLE_M1"_s, u"Locked"_s).toBool());
    const QString example =
        QString::fromUtf8(ExportSubstances(*dm, {u"EXAMPLE_M1"_s}, TSubstanceFileFormat::Csv));
    ASSERT_TRUE(example.contains(u"EXAMPLE_M1,"_s));
    // Rename is needed because EXAMPLE_M1 already exists.
    EXPECT_EQ(u"c2_EXAMPLE_M1"_s, Import(example, {TExistingSubstance::Rename, false}).codeOf(u"EXAMPLE_M1"_s));
    EXPECT_FALSE(Stored(u"Substances"_s, u"c2_EXAMPLE_M1"_s, u"Locked"_s).toBool());
    // Locked is stored as false, not left NULL.
    EXPECT_FALSE(Stored(u"Substances"_s, u"c2_EXAMPLE_M1"_s, u"Locked"_s).isNull());
    // Values copy over unchanged; KomSol is compared as one example.
    EXPECT_EQ(Stored(u"Substances"_s, u"EXAMPLE_M1"_s, u"KomSol"_s),
              Stored(u"Substances"_s, u"c2_EXAMPLE_M1"_s, u"KomSol"_s));
    EXPECT_TRUE(Stored(u"Substances"_s, u"EXAMPLE_M1"_s, u"Locked"_s).toBool()) << "the installation's stays locked";

    QString unlocked = QString::fromUtf8(ExportSubstances(*dm, {u"c2_EXAMPLE_M1"_s}, TSubstanceFileFormat::Csv));
    // Renaming the copy back gives the unlocked copy's values under the locked example's code.
    // Importing that with Refuse reports it as reused, so the lock does not count as a difference.
    unlocked.replace(u"c2_EXAMPLE_M1"_s, u"EXAMPLE_M1"_s);
    EXPECT_EQ(QStringList{u"EXAMPLE_M1"_s}, Import(unlocked, {TExistingSubstance::Refuse, true}).reused);
}

// The Steps 1-2 values, in the file's last seven columns, named apart from the other tables' Koc.
const QString Steps12Header = u"Steps12Koc,Steps12DT50System,Steps12DT50Soil,Steps12DT50Water,Steps12DT50Sediment,"
                              u"Steps12MaxWaterSediment,Steps12MaxSoil"_s;

TEST_F(SubstanceExchangeTest, Steps12ValuesTravelInBothFormatsAndOlderFilesStillImport) {
    // A file from before these values: its substances come in without them, and export them empty.
    Import(Library);
    // Library has no Steps12 columns, so no Substance_Steps12 row is created.
    for (const QString& code : {u"PA"_s, u"MA"_s, u"MB"_s})
        EXPECT_TRUE(Stored(u"Substance_Steps12"_s, code, u"SubstanceCode"_s).isNull()) << code.toStdString();
    const QString empty = QString::fromUtf8(ExportSubstances(*dm, {u"MB"_s}, TSubstanceFileFormat::Csv));
    const QStringList lines = empty.split(u'\n');
    // lines[0] is the version line, lines[1] the header and lines[2] MB's row.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(u",iset3,"_s + Steps12Header)) << lines[1].toStdString();
    // Seven trailing commas give seven empty cells, one for each Steps12 column.
    EXPECT_TRUE(lines[2].startsWith(u"MB,"_s) && lines[2].endsWith(u",,,,,,,"_s)) << lines[2].toStdString();
    const QString emptyJson = QString::fromUtf8(ExportSubstances(*dm, {u"MB"_s}, TSubstanceFileFormat::Json));
    // JSON writes the missing values as null rather than leaving the keys out.
    EXPECT_TRUE(emptyJson.contains(u"\"Koc\": 51.72"_s) && emptyJson.contains(u"\"Steps12Koc\": null"_s) &&
                emptyJson.contains(u"\"Steps12MaxSoil\": null"_s))
        << emptyJson.toStdString();

    // Values given as the editor gives them, a metabolite's occurrences too.
    const auto give = [this](const QString& code, const QVector<std::pair<QString, double>>& values) {
        ASSERT_TRUE(dm->OpenSubstanceAt(code));
        for (const auto& [field, value] : values) {
            dm->tblSubstancesSteps12.edit();
            dm->tblSubstancesSteps12.fieldByName(field).setAsFloat(value);
        }
        dm->AskBeforeSave = false;
        ASSERT_TRUE(dm->SaveSubstance());
        dm->CloseSubstanceTables();
    };
    // DT50Water is 0.1 + 0.2, which prints as 0.30000000000000004, and DT50Sediment is 1e6, so
    // exactness and exponent form are both exercised.
    give(u"PA"_s, {{u"Koc"_s, 172.4}, {u"DT50System"_s, 12.5}, {u"DT50Soil"_s, 30}, {u"DT50Water"_s, 0.1 + 0.2},
                   {u"DT50Sediment"_s, 1e6}});
    // MA is a metabolite and gets values too, while MB gets none, so the round trip must keep MB
    // without a row.
    give(u"MA"_s, {{u"Koc"_s, 34.48}, {u"DT50System"_s, 0.001}, {u"MaxWaterSediment"_s, 12.3},
                   {u"MaxSoil"_s, 100}});
    const QStringList rows = UserRows(*dm);
    // The two rows are PA's and MA's.
    ASSERT_EQ(2, rows.filter(u"Substance_Steps12: "_s).size());
    for (const TSubstanceFileFormat format : {TSubstanceFileFormat::Csv, TSubstanceFileFormat::Json}) {
        SCOPED_TRACE(int(format));
        const QByteArray exported = ExportSubstances(*dm, {u"PA"_s, u"MA"_s, u"MB"_s}, format);
        DeleteUserSubstances();
        ASSERT_TRUE(UserRows(*dm).isEmpty());
        Import(QString::fromUtf8(exported), {}, format == TSubstanceFileFormat::Json ? u"lib.json"_s : u"lib.csv"_s);
        // Exact to the last bit, and MB still without a row.
        EXPECT_EQ(rows, UserRows(*dm));
        EXPECT_EQ(exported, ExportSubstances(*dm, {u"PA"_s, u"MA"_s, u"MB"_s}, format));
    }
    // Numbers in the C locale whatever the user's.
    const QByteArray pointed = ExportSubstances(*dm, {u"PA"_s}, TSubstanceFileFormat::Csv);
    // PA's row ends with its five given values, with 1e6 written as 1e+06, then two empty cells
    // for MaxWaterSediment and MaxSoil.
    EXPECT_TRUE(pointed.endsWith(",172.4,12.5,30,0.30000000000000004,1e+06,,\n")) << pointed.constData();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray underGerman = ExportSubstances(*dm, {u"PA"_s}, TSubstanceFileFormat::Csv);
    // The default is reset right after the German export, before any check, so later code runs in
    // the C locale.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(pointed, underGerman);

    // A spreadsheet's semicolons and decimal commas, in any case of the names.
    Import(u"SubstanceCode;STEPS12KOC;steps12dt50system\nMB;51,5;7,25\n"_s, {TExistingSubstance::Replace, false});
    EXPECT_DOUBLE_EQ(51.5, Stored(u"Substance_Steps12"_s, u"MB"_s, u"Koc"_s).toDouble());
    EXPECT_DOUBLE_EQ(7.25, Stored(u"Substance_Steps12"_s, u"MB"_s, u"DT50System"_s).toDouble());
    // Steps12Koc goes to Substance_Steps12 only, and MB's Koc in Substance_Macro remains 51.72.
    EXPECT_DOUBLE_EQ(51.72, Stored(u"Substance_Macro"_s, u"MB"_s, u"Koc"_s).toDouble()) << "the other Koc stays";

    // Replacing with a file that leaves the columns out keeps the values; empty cells clear them.
    Import(Library, {TExistingSubstance::Replace, false});
    EXPECT_DOUBLE_EQ(12.5, Stored(u"Substance_Steps12"_s, u"PA"_s, u"DT50System"_s).toDouble());
    // An empty cell stores NULL, and a column left out keeps its value, as Koc 172.4 shows.
    Import(u"SubstanceCode,Steps12DT50System,Steps12DT50Soil\nPA,,45\n"_s, {TExistingSubstance::Replace, false});
    EXPECT_TRUE(Stored(u"Substance_Steps12"_s, u"PA"_s, u"DT50System"_s).isNull());
    EXPECT_DOUBLE_EQ(45, Stored(u"Substance_Steps12"_s, u"PA"_s, u"DT50Soil"_s).toDouble());
    EXPECT_DOUBLE_EQ(172.4, Stored(u"Substance_Steps12"_s, u"PA"_s, u"Koc"_s).toDouble());
}

// A Steps 1-2 value goes through its field's rule as every other: refused naming file, place, field and value.
TEST_F(SubstanceExchangeTest, Steps12ValuesOutOfRangeAreRefused) {
    Import(Library);
    // %1 is filled with one JSON member per case, always for MA.
    const QString json = u"{\"format\": \"kelvo-substances\", \"version\": 1, \"substances\": [{\"SubstanceCode\": "
                         u"\"MA\", %1}]}"_s;
    // Replace is used so MA, already in the library, is not refused as existing; each refusal then
    // comes from the value alone.
    const TSubstanceImportOptions replace{TExistingSubstance::Replace, false};
    struct TCase {
        QString text;
        QString name;
        QString message;
    };
    // Cases that give only a prefix accept any reason text after the value.
    const TCase cases[] = {
        {u"SubstanceCode,Steps12Koc\nMA,-1\n"_s, u"lib.csv"_s,
         u"lib.csv, line 2, field Steps12Koc, value \"-1\": -1 is not a valid value for field 'Koc'. The allowed "
         u"range is 0 to 17240000"_s},
        {u"SubstanceCode,Steps12DT50System\nMA,0\n"_s, u"lib.csv"_s,
         u"lib.csv, line 2, field Steps12DT50System, value \"0\": 0 is not a valid value for field 'DT50System'. "
         u"The allowed range is 0.001 to 1000000"_s},
        {u"SubstanceCode,Steps12DT50Sediment\nMA,1000001\n"_s, u"lib.csv"_s,
         u"lib.csv, line 2, field Steps12DT50Sediment, value \"1000001\": "_s},
        {u"SubstanceCode,Steps12MaxSoil\nMA,100.5\n"_s, u"lib.csv"_s,
         u"lib.csv, line 2, field Steps12MaxSoil, value \"100.5\": "_s},
        {u"SubstanceCode,Steps12DT50Soil\nMA,long\n"_s, u"lib.csv"_s,
         u"lib.csv, line 2, field Steps12DT50Soil, value \"long\": not a number (read as comma separated, decimal "
         u"point)"_s},
        {json.arg(u"\"Steps12MaxWaterSediment\": 150"_s), u"lib.json"_s,
         u"lib.json, $.substances[0].Steps12MaxWaterSediment, value \"150\": "_s},
        {json.arg(u"\"Steps12DT50Water\": true"_s), u"lib.json"_s,
         u"lib.json, $.substances[0].Steps12DT50Water, value \"true\": not a number"_s},
        // Both spellings of Koc in one file are two fields; the same one twice is not.
        {u"SubstanceCode,Steps12Koc,steps12koc\nMA,1,2\n"_s, u"lib.csv"_s,
         u"lib.csv, line 1: column steps12koc is named twice"_s},
    };
    // No case may leave MA with a Steps12 row.
    for (const TCase& c : cases) {
        const QString message = Refusal(c.text, replace, c.name);
        EXPECT_TRUE(message.startsWith(c.message)) << c.text.toStdString() << ": " << message.toStdString();
        EXPECT_TRUE(Stored(u"Substance_Steps12"_s, u"MA"_s, u"SubstanceCode"_s).isNull()) << "no row added";
    }
}

// What the models get from an imported substance equals what they get from the same values typed.
TEST_F(SubstanceExchangeTest, ModelFilesAfterImportEqualThoseAfterTyping) {
    // Writes both models' substance inputs from the current library, then reads back chmdat.dat
    // under the installation and the rows of the Macro database's compound and metab tables, each
    // ordered by its leading columns.
    const auto modelFiles = [this] {
        dm->WritePRZMSubstances();
        TdmMacroADO macro;
        EXPECT_TRUE(dm->WriteMacroSubstances(macro));
        QFile chmdat(InstallDir() + u"/PRZM/wpic/chmdat.dat"_s);
        EXPECT_TRUE(chmdat.open(QIODevice::ReadOnly));
        // A separate connection reads the Macro database and is closed before the next write.
        TConnection db;
        db.Open(macro.DatabasePath());
        QVector<TSqlRow> rows = db.Select(u"SELECT * FROM compound ORDER BY 1"_s).rows;
        rows += db.Select(u"SELECT * FROM metab ORDER BY 1, 2"_s).rows;
        db.Close();
        return std::pair{chmdat.readAll(), rows};
    };
    // Typed: the new substance and its values entered one by one in the editor's order.
    ASSERT_TRUE(dm->OpenSubstanceTables());
    // The substance is inserted, then each value is set and ColumnEntered is called, as after an
    // entry in the editor.
    dm->InsertSubstance(u"TYPED"_s, u"Typed"_s);
    const std::pair<const char*, double> typed[] = {
        {"MolMass", 321.5}, {"SlbWatRef", 3.3}, {"DT50WatRef", 12}, {"DT50SedRef", 40}, {"Kom", 55.5},
        {"vap", 2e-6},      {"halflife", 17.5}, {"fext", 0.04},     {"q10fac", 2.58}};
    for (const auto& [name, value] : typed) {
        const QString field = QString::fromLatin1(name);
        // Each value goes to every one of the three tables that has a field of that name.
        for (TTable* t : {&dm->tblSubstances, &dm->tblSubstancesMacro, &dm->tblSubstancesPRZM})
            if (t->findField(field)) {
                t->fieldByName(field).setAsFloat(value);
                ColumnEntered(*dm, t->tableName(), field);
            }
    }
    dm->AskBeforeSave = false;
    ASSERT_TRUE(dm->SaveSubstance());
    dm->CloseSubstanceTables();
    const auto afterTyping = modelFiles();
    // The substance is exported to JSON, deleted, and imported back from that text.
    const QByteArray exported = ExportSubstances(*dm, {u"TYPED"_s}, TSubstanceFileFormat::Json);
    DeleteUserSubstances();
    // Writing the files between deletion and import replaces the typed run's output, so the final
    // comparison cannot pass on stale files.
    modelFiles();
    Import(QString::fromUtf8(exported), {}, u"typed.json"_s);
    const auto afterImport = modelFiles();
    EXPECT_EQ(afterTyping.first, afterImport.first);
    EXPECT_EQ(afterTyping.second, afterImport.second);
    // This guards against comparing two outputs that both lack the substance.
    EXPECT_TRUE(afterTyping.first.contains("TYPED"));
}

} // namespace

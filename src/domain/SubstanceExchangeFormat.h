#pragma once

#include "foundation/OutsideFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TdmKelvoADO;

// The substance exchange file: one row (CSV) or object (JSON) per substance with every stored value of
// its Substances, Substance_Macro, Substance_PRZM and Substance_Steps12 rows, the metabolite scheme
// included (the parent's metabolite codes, scheme and PRZM fractions, each metabolite's MACRO conversion
// factor). Names are the column names, those of Substance_Steps12 prefixed with "Steps12" (its Koc is not
// Substance_Macro's); the detail tables' SubstanceCode is the Substances one. A substance without Steps 1-2
// values has them empty, and a file without their columns leaves them so. Numbers are written in the
// C locale with the shortest text that reads back to the same double.

enum class TSubstanceFileFormat { Csv, Json };

inline constexpr int SubstanceFileVersion = 1;

// One column of the file: the table it is stored in, its name there and its name in the file.
struct TSubstanceColumn {
    QString table;
    QString field;
    QString name;
};

// The columns in file order: the Substances columns, then those of Substance_Macro, Substance_PRZM and
// Substance_Steps12.
QVector<TSubstanceColumn> SubstanceColumns(const TdmKelvoADO& dm);

// The substances' rows as stored, in the order of the codes given (all substances by code when none).
// Raises EKelvoError naming a code that is not in the library.
QByteArray ExportSubstances(TdmKelvoADO& dm, const QStringList& codes, TSubstanceFileFormat format);
// Writes them to a file through the writing policy of files to outside (complete or not at all).
void ExportSubstancesToFile(TdmKelvoADO& dm, const QStringList& codes, TSubstanceFileFormat format,
                            const QString& fileName, TExistingOutput existing);

// A value read from a file: where it stands (for messages) and what it says. A CSV cell is text; a
// JSON value keeps its JSON type (number, boolean, text, null).
struct TSubstanceValue {
    QString field;
    QVariant value;
};

struct TSubstanceRecord {
    // "line 4" or "$.substances[3]"
    QString where;
    QVector<TSubstanceValue> values;
    // The decimal separator of the numbers written as text (',' in semicolon-separated CSV).
    QChar decimal = u'.';
    const TSubstanceValue* find(const QString& field) const;
};

struct TSubstanceFile {
    QString fileName;
    // What was detected, for messages ("comma separated", "semicolon separated, decimal comma").
    QString detected;
    bool json = false;
    QStringList fields;
    QVector<TSubstanceRecord> records;
    // The file was not UTF-8 and was read as Latin-1.
    bool latin1 = false;
    // The place of a value in messages: "line 4, field Kom" or "$.substances[3].Kom".
    QString place(const TSubstanceRecord& record, const QString& field) const;
};

// Reads a file in either format (told apart by its first non-blank character), UTF-8 with or without a
// byte order mark, or else Latin-1. Raises EKelvoError, naming the file and the line or JSON path, on
// anything that is not such a file.
TSubstanceFile ReadSubstanceFile(const QByteArray& content, const QString& fileName);
// Reads the file through the reading policy of files from outside (a regular file of at most
// SubstanceFileLimit bytes); a file read as Latin-1 is named in a warning.
TSubstanceFile ReadSubstanceFileFrom(const QString& fileName);

// The format a file name asks for (".json" or else CSV).
TSubstanceFileFormat SubstanceFormatOfName(const QString& fileName);

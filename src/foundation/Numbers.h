#pragma once

#include <QStringView>
#include <optional>

// The two ways a number is read from text. Neither ever reads a group separator, so no separator can
// scale a value: "12.500" is never 12500, and "0,050" never 50.

// A number a person typed: in the user's format (the default QLocale), else with a decimal point.
// Blanks around it are ignored. Empty text, not-a-number, infinity, a number beyond a double,
// hexadecimal and anything else read as none; notFinite, when given, tells whether the text was a
// number that is not finite (not-a-number, infinity, beyond a double).
std::optional<double> ReadTypedNumber(QStringView text, bool* notFinite = nullptr);

// A number a file holds: a decimal point whatever the user's format, finite. Blanks around it are
// ignored; anything else reads as none.
std::optional<double> ReadFileNumber(QStringView text);

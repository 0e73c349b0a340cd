#pragma once

#include <QString>

// Codes, names, descriptions and comments are written into single lines of the model files and the
// report: a line break, tab, escape or other control character is refused, naming what it is for.
void CheckSingleLineText(const QString& text, const QString& what);

// The longest substance code.
inline constexpr int MaxSubstanceCodeLength = 20;
// The refusal of a code holding a character that names may not hold.
QString InvalidCodeCharacterMessage();
// The one rule of a substance code's characters, for the new substance dialog, kelvo-cli, the code field
// and the import alike: at most 20 characters, none of those names may not hold (a blank, / \ ( ) > < *
// : " | , . ?), and, as the code is written into the PRZM chemical file, which holds Latin-1, only its
// printable characters, so two codes never become the same text there. Whether a code is given at all
// is each caller's own question.
void CheckSubstanceCodeCharacters(const QString& code);

/*
 * Checks text that goes into single lines of the model files, and substance codes. Each rule
 * raises an EKelvoError that names the problem: control characters, the code length, characters
 * that names may not hold, and characters outside printable Latin-1.
 */
#include "store/TextRules.h"

#include "foundation/Errors.h"
#include "foundation/Utils.h"

using namespace Qt::Literals::StringLiterals;

void CheckSingleLineText(const QString& text, const QString& what) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            throw EKelvoError(
                u"%1 cannot hold a line break, tab or other control character (character %2)."_s.arg(what).arg(
                    u"U+%1"_s.arg(static_cast<int>(c.unicode()), 4, 16, QChar(u'0')).toUpper()));
}

QString InvalidCodeCharacterMessage() {
    return u"invalid character (<space> , . / \\ ( ) : ? \" < > | *)"_s;
}

void CheckSubstanceCodeCharacters(const QString& code) {
    // The length is checked before any character, so an overlong code is refused for its length
    // alone.
    if (code.size() > MaxSubstanceCodeLength)
        throw EKelvoError(u"a code has at most %1 characters"_s.arg(MaxSubstanceCodeLength));
    CheckSingleLineText(code, u"Substance Code"_s);
    if (HasInvalidNameChar(code)) throw EKelvoError(InvalidCodeCharacterMessage());
    for (const QChar c : code)
        if (c.unicode() > 0xff || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            throw EKelvoError(u"Substance Code '%1' holds the character '%2', which the PRZM files cannot "
                              u"hold: use letters, digits and signs of Western European languages."_s.arg(code, QString(c)));
}

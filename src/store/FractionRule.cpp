/*
 * Throws for any fraction below 0 or above MaxFraction; the negated test also refuses NaN.
 */
#include "store/FractionRule.h"

#include "foundation/Errors.h"

using namespace Qt::Literals::StringLiterals;

void CheckFraction(double value) {
    if (!(value >= 0 && value <= MaxFraction))
        throw EKelvoError(u"Invalid fraction. Enter a number between 0 and 1."_s);
}

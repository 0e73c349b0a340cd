#pragma once

#include <QString>

class TdmKelvoADO;

// Fills the substance just created under code with the source's values, as the substance editor and
// kelvo-cli copy alike: every value but the code and name (unlocked, without metabolites), the default
// application patterns, and each detailed sorption pair completed (Koc from Kom, or Kom from Koc). The
// completed rows are stored; the caller's transaction makes the new substance and its values one commit,
// and a failure raises.
void CopySubstanceInto(TdmKelvoADO& dm, const QString& code, const QString& source);

#pragma once

#include <QtGlobal>

class TConnection;

// The numbers 1 to 3 belong to the example projects, also where they are missing: the project list hides
// project 3 and the deletion rules protect 1 to 3.
inline constexpr qlonglong FirstUserProjectID = 4;

// Whether a new project may take the number: not an example project's, and named by no row of any table
// with a ProjectID column.
bool ProjectIDIsFree(TConnection& db, qlonglong id);

// The number a new project takes: one above the highest any row names, and never an example project's.
// It is always free.
qlonglong NewProjectID(TConnection& db);

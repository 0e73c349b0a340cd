#pragma once

#include <QString>

// A name a new project can take (ProjectNameRefusal), offered when the one it would have is taken: the
// name itself when free, else the first free of NAME_2, NAME_3, … with NAME cut so that each stays within
// the longest project name. Empty when the name cannot be typed for a project (or is empty), as no suffix
// mends that.
QString FreeProjectName(const QString& name);

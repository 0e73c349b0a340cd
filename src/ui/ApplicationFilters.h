#pragma once

// Installs the launcher's application-wide event filters in the one order they work in.
void InstallApplicationFilters();

// An open-file filter's entries as Qt's dialog and the desktop's chooser take them.
#pragma once

#include <QStringList>
#include <string>

#include "platform/Desktop.h"

// A filter entry's patterns. "*.*" means every file here, which Qt and the desktop's chooser write
// "*" ("*.*" would hide names without a dot).
QStringList QtPatterns(const TFilterEntry& entry);

// An open-file filter "Text|patterns|Text|patterns" in Qt's form "Text (patterns)".
QStringList QtNameFilters(const std::string& filter);

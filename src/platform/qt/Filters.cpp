// An open-file filter's entries as Qt's dialog and the desktop's chooser take them.
#include "platform/qt/Filters.h"

#include "platform/qt/QtDesktop.h"

using namespace Qt::StringLiterals;

QStringList QtPatterns(const TFilterEntry& entry) {
  QStringList patterns = ToQt(entry.Patterns).split(u';', Qt::SkipEmptyParts);
  for (QString& pattern : patterns) {
    if (pattern == u"*.*") pattern = u"*"_s;
  }
  return patterns;
}

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    filters << QStringLiteral("%1 (%2)").arg(ToQt(entry.Text), QtPatterns(entry).join(u' '));
  }
  return filters;
}

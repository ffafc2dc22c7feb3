// Period labels in the current language.
#include "core/periods/ReportPeriods.h"
#include "i18n/Strings.h"

namespace zanvo {

QString reportPeriodLabel(ReportPeriod period) {
  const auto& r = t().reports;
  switch (period) {
    case ReportPeriod::today: return r.periodToday;
    case ReportPeriod::week: return r.periodWeek;
    case ReportPeriod::month: return r.periodMonth;
    case ReportPeriod::custom: return r.periodCustom;
  }
  // Reached only by a number cast to ReportPeriod that matches none of the four enumerators; the
  // caller then gets a null QString.
  return QString();
}

}  // namespace zanvo

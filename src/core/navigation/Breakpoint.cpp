/*
 * Sorts widths by fixed limits, where a limit itself belongs to the wider class: 600 is
 * tabletPortrait, 840 tabletLandscape.
 */
#include "core/navigation/Breakpoint.h"

namespace zanvo::nav {

Breakpoint breakpointForWidth(double w) {
  if (w < 600) return Breakpoint::phone;
  if (w < 840) return Breakpoint::tabletPortrait;
  return Breakpoint::tabletLandscape;
}

QString breakpointName(Breakpoint b) {
  switch (b) {
    case Breakpoint::phone: return "Breakpoint.phone";
    case Breakpoint::tabletPortrait: return "Breakpoint.tabletPortrait";
    case Breakpoint::tabletLandscape: return "Breakpoint.tabletLandscape";
  }
  return {};
}

// Tested from the widest down, so 900 gives 4; NaN fails each comparison and gives 2.
int productGridColumns(double width) {
  if (width >= 1200) return 5;
  if (width >= 900) return 4;
  if (width >= 600) return 3;
  return 2;
}

}  // namespace zanvo::nav
